#include "disks/host_disks.h"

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

namespace qv {

namespace {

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
    switch (layout.status) {
      case fat::Status::ok: return openFatImageDisk(std::move(image), layout.extent);
      // A disk without a volume DOS reads: unformatted, as far as DOS sees.
      case fat::Status::notFat: return unreadableDisk(DosFault::Unformatted, DosFault::WriteProtected);
      default: return unreadableDisk(DosFault::ReadError, DosFault::WriteProtected);
    }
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
