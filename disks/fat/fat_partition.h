// Where the FAT volume of a disk image lies: the whole image (a diskette,
// or a hard-disk volume written without partitions), or the first primary
// FAT12 or FAT16 partition of a master boot record, as DOS takes it for
// drive C:.
//
//   fat::ImageLayout layout = fat::findVolume(source);
//   if (layout.status == fat::Status::ok) {
//     fat::Volume::Opened opened = fat::Volume::open(source, layout.extent);
//     ...
//   }
//
// The table is checked as a whole before one of its partitions is used: two
// partitions that share sectors, an entry of no sectors or one that starts
// in the table's own sector, and a chosen partition that starts past the end
// of the image are damage; a table without a DOS partition (empty, only an
// extended partition, only FAT32 or another system's) holds no volume DOS
// can read. A partition that runs past the end of the image is a truncated
// disk: its volume opens, and what lies past the end is damage when it is
// read. Nothing here or in the volume reads outside the image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"

namespace qv::fat {

// Sectors of a partition table are of 512 bytes, whatever the volumes use.
constexpr std::uint64_t kTableSectorBytes = 512;

// One of the four entries of a master boot record's partition table.
struct PartitionEntry {
  std::uint8_t boot = 0;  // 0x80 for the partition the PC starts from, else 0
  std::uint8_t type = 0;  // 0: an unused entry
  std::uint32_t firstSector = 0;
  std::uint32_t sectors = 0;

  bool used() const { return type != 0; }
  std::uint64_t offset() const { return std::uint64_t{firstSector} * kTableSectorBytes; }
  std::uint64_t length() const { return std::uint64_t{sectors} * kTableSectorBytes; }
};

using PartitionTable = std::array<PartitionEntry, 4>;

// The partition table of a first sector (at least 512 bytes): none when it
// carries no boot signature or an entry's boot flag is neither 0 nor 0x80.
std::optional<PartitionTable> partitionTableOf(std::span<const std::uint8_t> firstSector);

enum class PartitionKind { empty, fat12, fat16, fat32, extended, other };
// 01 is FAT12; 04, 06 and 0E are FAT16 (small, large, and large reached by
// LBA); 0B and 0C are FAT32; 05, 0F and 85 are extended partitions.
PartitionKind partitionKind(std::uint8_t type);

enum class LayoutProblem {
  none,
  noPartition,      // a partition table with every entry unused
  extendedOnly,     // only extended partitions: no primary one
  fat32Only,        // FAT32 partitions, no FAT12 or FAT16 one: refused
  noDosPartition,   // partitions of other systems only
  overlapping,      // two partitions share sectors
  badEntry,         // an entry of no sectors, or one starting in the table's sector
  startsPastImage,  // the chosen partition starts past the end of the image
};

struct ImageLayout {
  // ok: open the volume at `extent` (which may still be no FAT volume: the
  // volume's own open tells); notFat: no volume DOS can read (`problem`
  // says why); damaged: a partition table that lies; readError.
  Status status = Status::notFat;
  LayoutProblem problem = LayoutProblem::none;
  Extent extent;                   // where the volume lies (status ok)
  std::optional<int> partition;    // its entry, 0 to 3; none when the volume is the whole image
  std::uint8_t partitionType = 0;  // the chosen entry's type, or the one a problem is about

  bool partitioned() const { return partition.has_value(); }
};

// A first sector with a parameter block of a FAT12 or FAT16 volume is that
// volume, the whole image; else a valid partition table leads to its first
// DOS partition; else the whole image is tried as a diskette (whose early
// formats carry no parameter block).
ImageLayout findVolume(ByteSource& image);

// What the layout says, for a message: "partition 1 (type 06)", "no
// partition", "only FAT32 partitions (type 0C), which DOS does not read",
// and so on.
std::string layoutText(const ImageLayout& layout);

}  // namespace qv::fat
