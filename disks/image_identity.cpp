#include "disks/image_identity.h"

#include <algorithm>
#include <string>
#include <vector>

#include "disks/fat/fat_partition.h"
#include "disks/fat/fat_volume.h"
#include "disks/iso/iso_volume.h"

namespace qv {

namespace {

// The largest diskette format, 2.88 MB: a bare FAT12 volume up to this size
// is a diskette, anything larger a hard disk.
constexpr std::uint64_t kLargestDiskette = 2949120;
// How much of the file is looked at to tell what else it is.
constexpr std::size_t kHead = 64 * 1024;

// How far a file of zeros is read to tell whether it is blank throughout.
constexpr std::uint64_t kZerosLooked = 64 * 1024 * 1024;

bool isZeros(const std::vector<std::uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

bool startsWith(const std::vector<std::uint8_t>& head, std::initializer_list<std::uint8_t> magic) {
  return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

// What a file of another kind is, by the signatures of the files people
// mistake for images; empty when none is known.
std::string signatureOf(const std::vector<std::uint8_t>& head) {
  if (startsWith(head, {'P', 'K', 3, 4}) || startsWith(head, {'P', 'K', 5, 6}) || startsWith(head, {'P', 'K', 7, 8}))
    return "is a ZIP archive, not a disk image";
  if (startsWith(head, {0x1F, 0x8B})) return "is a gzip archive, not a disk image";
  if (startsWith(head, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C})) return "is a 7-Zip archive, not a disk image";
  if (startsWith(head, {'R', 'a', 'r', '!'})) return "is a RAR archive, not a disk image";
  if (startsWith(head, {'M', 'Z'})) return "is a program, not a disk image";
  if (head.size() >= 90 && std::equal(head.begin() + 82, head.begin() + 90, "FAT32   "))
    return "is a FAT32 volume, which DOS does not read";
  return {};
}

// What a file that holds no disk is.
std::string whatElse(fat::ByteSource& image) {
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(image.size(), kHead)));
  if (!image.readAt(0, head)) return "cannot be read";
  if (std::string known = signatureOf(head); !known.empty()) return known;
  // The smallest disk has a boot sector of 512 bytes.
  if (image.size() < 512)
    return "is " + std::to_string(image.size()) + (image.size() == 1 ? " byte" : " bytes") +
           " long, too short for a disk image";
  if (isZeros(head)) {
    // Blank through and through, or as far as it is worth reading.
    std::uint64_t at = head.size();
    while (at < image.size() && at < kZerosLooked) {
      head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kHead, image.size() - at)));
      if (!image.readAt(at, head) || !isZeros(head)) break;
      at += head.size();
    }
    if (at == image.size()) return "holds only zeros, not a disk image";
    return "begins with " + std::to_string(at) + " bytes of zeros, not a disk image";
  }
  return "is neither a FAT volume nor an ISO 9660 image";
}

}  // namespace

ImageIdentity identifyImage(fat::ByteSource& image) {
  if (image.size() < 512) return {ImageKind::Unknown, whatElse(image)};
  if (iso::isIso9660(image)) return {ImageKind::CdRom, {}};
  const fat::ImageLayout layout = fat::findVolume(image);
  switch (layout.status) {
    case fat::Status::ok: {
      if (layout.partitioned()) return {ImageKind::HardDisk, {}};
      // A bare volume, if it is one: FAT12 of a diskette's size is a
      // diskette.
      const fat::Volume::Opened opened = fat::Volume::open(image, layout.extent);
      if (opened.status == fat::Status::notFat) break;
      const bool fat12 = opened.volume ? opened.volume->isFat12() : image.size() <= kLargestDiskette;
      return {fat12 && image.size() <= kLargestDiskette ? ImageKind::Diskette : ImageKind::HardDisk, {}};
    }
    case fat::Status::damaged: return {ImageKind::HardDisk, {}};  // a partition table that lies
    case fat::Status::readError: return {ImageKind::Unknown, "cannot be read"};
    default: break;
  }
  if (layout.problem != fat::LayoutProblem::none)
    return {ImageKind::Unknown, "is a hard-disk image with " + fat::layoutText(layout) + ": DOS reads no drive of it"};
  return {ImageKind::Unknown, whatElse(image)};
}

}  // namespace qv
