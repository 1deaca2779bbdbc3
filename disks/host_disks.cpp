#include "disks/host_disks.h"

#include "disks/fat/fat_partition.h"
#include "disks/fat_image_disk.h"
#include "disks/folder_disk.h"
#include "disks/image_disk.h"
#include "disks/image_identity.h"
#include "host/image_file.h"

namespace qv {

namespace {

// The image readers read the host's image file at offsets.
class ImageFileSource final : public fat::ByteSource {
 public:
  explicit ImageFileSource(std::unique_ptr<host::ImageFile> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return file_->readAt(offset, out); }

 private:
  std::unique_ptr<host::ImageFile> file_;
};

class HostDisks final : public DiskOpener {
 public:
  std::unique_ptr<Disk> open(const std::filesystem::path& source) const override {
    if (source.empty()) return nullptr;
    // A disk that is a regular file is an image, whatever its name ends in.
    if (!host::isImageFile(source)) return openFolderDisk(source);
    std::unique_ptr<host::ImageFile> file = host::openImageFile(source);
    // An image that cannot be opened for reading is no disk in the drive.
    if (!file) return nullptr;
    auto image = std::make_unique<ImageFileSource>(std::move(file));
    // The volume of a hard disk lies in its first DOS partition.
    const fat::ImageLayout layout = fat::findVolume(*image);
    switch (layout.status) {
      case fat::Status::ok: return openFatImageDisk(std::move(image), layout.extent);
      // A disk without a volume DOS reads: unformatted, as far as DOS sees.
      case fat::Status::notFat: return unreadableDisk(DosFault::Unformatted, DosFault::WriteProtected);
      default: return unreadableDisk(DosFault::ReadError, DosFault::WriteProtected);
    }
  }

  ImageIdentity identify(const std::filesystem::path& image) const override {
    std::unique_ptr<host::ImageFile> file = host::openImageFile(image);
    if (!file) return {ImageKind::Unknown, "cannot be opened for reading"};
    ImageFileSource source(std::move(file));
    return identifyImage(source);
  }
};

}  // namespace

const DiskOpener& hostDisks() {
  static const HostDisks disks;
  return disks;
}

}  // namespace qv
