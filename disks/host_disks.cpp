#include "disks/host_disks.h"

#include <system_error>

#include "disks/cue_image.h"
#include "disks/fat/fat_partition.h"
#include "disks/fat_image_disk.h"
#include "disks/folder_disk.h"
#include "disks/image_disk.h"
#include "disks/image_file_source.h"
#include "disks/image_identity.h"
#include "disks/iso/iso_volume.h"
#include "disks/iso/raw_sectors.h"
#include "disks/iso_image_disk.h"
#include "disks/overlay_disk.h"
#include "host/image_file.h"
#include "host/writable_image.h"

namespace qv {

namespace {

// An image opened to be written, for the writer of its volume.
class WritableImageStore final : public fat::ByteStore {
 public:
  explicit WritableImageStore(std::unique_ptr<host::WritableImage> image) : image_(std::move(image)) {}
  std::uint64_t size() const override { return image_->size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return image_->readAt(offset, out); }
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    return image_->writeAt(offset, bytes);
  }
  bool flush() override { return image_->flush(); }

 private:
  std::unique_ptr<host::WritableImage> image_;
};

Disk::ImagePlace placeOf(const std::filesystem::path& source, const fat::ImageLayout& layout) {
  return {source, layout.partition ? std::optional<int>(*layout.partition + 1) : std::nullopt};
}

// A disk without a volume DOS reads is unformatted, as far as DOS sees; a
// table that lies, a disk with read errors.
std::unique_ptr<Disk> unreadableImage(const fat::ImageLayout& layout) {
  return unreadableDisk(layout.status == fat::Status::notFat ? DosFault::Unformatted : DosFault::ReadError,
                        DosFault::WriteProtected);
}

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
    // A CD image is read as DOS reads a CD: an ISO image, a BIN of raw
    // sectors, or the BIN that a CUE sheet names.
    if (iso::isIso9660(*image)) return openIsoImageDisk(std::move(image));
    if (const std::optional<iso::SectorFormat> format = iso::findTrackFormat(*image))
      return openIsoImageDisk(std::make_unique<iso::RawTrackSource>(std::move(image), 0, *format));
    if (isCueSheet(*image)) {
      CueImage cd = openCueImage(source);
      if (!cd.track) return unreadableDisk(DosFault::ReadError, kCdRomWriteFault);
      return openIsoImageDisk(std::move(cd.track));
    }
    // The volume of a hard disk lies in its first DOS partition.
    const fat::ImageLayout layout = fat::findVolume(*image);
    if (layout.status != fat::Status::ok) return unreadableImage(layout);
    return openFatImageDisk(std::move(image), layout.extent, placeOf(source, layout));
  }

  std::unique_ptr<Disk> openForWriting(const std::filesystem::path& source, std::string& problem) const override {
    if (source.empty() || !host::isImageFile(source)) return open(source);
    host::WritableOpened opened = host::openWritableImage(source);
    switch (opened.status) {
      case host::WritableStatus::opened: break;
      // What this user may not write is write-protected, as any image.
      case host::WritableStatus::readOnly: return open(source);
      case host::WritableStatus::locked:
        problem =
            "is in use by another program, which holds it for writing (an emulator started from it?): end that "
            "program, then start qv-install again";
        return nullptr;
      case host::WritableStatus::failed:
        problem = "cannot be opened (" + std::generic_category().message(opened.error) + ")";
        return nullptr;
    }
    auto store = std::make_unique<WritableImageStore>(std::move(opened.image));
    const fat::ImageLayout layout = fat::findVolume(*store);
    // A DOS partition that starts past the end is an image cut short too.
    if (layout.problem == fat::LayoutProblem::startsPastImage) {
      problem = "is cut short: it holds " + fat::layoutText(layout) + ": name the whole image";
      return nullptr;
    }
    if (layout.status != fat::Status::ok) return unreadableImage(layout);
    // A partition that runs past the end of the image: its volume lies
    // only partly there, and nothing is written to it.
    const std::uint64_t end = layout.extent.offset + layout.extent.length;
    if (layout.partitioned() && end > store->size()) {
      problem = "is cut short: its partition " + std::to_string(*layout.partition + 1) + " ends at byte " +
                std::to_string(end) + ", past the end of the image at byte " + std::to_string(store->size()) +
                ": name the whole image";
      return nullptr;
    }
    return openWritableFatImageDisk(std::move(store), layout.extent, placeOf(source, layout), problem);
  }

  std::unique_ptr<Disk> openOverlaid(const std::filesystem::path& folder,
                                     const std::filesystem::path& overlay) const override {
    return openOverlayDisk(folder, overlay);
  }

  ImageIdentity identify(const std::filesystem::path& image) const override {
    std::unique_ptr<host::ImageFile> file = host::openImageFile(image);
    if (!file) return {ImageKind::Unknown, "cannot be opened for reading"};
    ImageFileSource source(std::move(file));
    if (isCueSheet(source)) {
      const CueImage cd = openCueImage(image);
      if (!cd.track) return {ImageKind::Unknown, cd.problem, cd.fix};
      return {ImageKind::CdRom, {}, {}};
    }
    return identifyImage(source);
  }
};

}  // namespace

const DiskOpener& hostDisks() {
  static const HostDisks disks;
  return disks;
}

}  // namespace qv
