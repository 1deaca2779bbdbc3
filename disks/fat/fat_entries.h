// The cells of a FAT and the 32-byte directory entries, as the reader reads
// them and the writers write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "disks/fat/fat_names.h"
#include "disks/fat/fat_time.h"

namespace qv::fat {

constexpr std::size_t kEntryBytes = 32;
// The first byte of a deleted entry, and of the entry no entry follows.
constexpr std::uint8_t kDeletedEntry = 0xE5;
constexpr std::uint8_t kEndOfDirectory = 0x00;

// The value of cell `cluster` of a FAT's bytes (12 or 16 bits a cell).
std::uint16_t fatCell(std::span<const std::uint8_t> fat, bool fat12, std::uint32_t cluster);
// Sets it, leaving the neighbouring FAT12 cell's half byte as it was.
void setFatCell(std::span<std::uint8_t> fat, bool fat12, std::uint32_t cluster, std::uint16_t value);
// Where cell `cluster` starts in the FAT's bytes; it takes two bytes there
// (a FAT12 cell shares one of them with its neighbour).
std::size_t fatCellOffset(bool fat12, std::uint32_t cluster);
// The mark of a chain's last cluster as DOS writes it, and the least value
// read as one.
inline std::uint16_t endOfChainMark(bool fat12) { return fat12 ? 0x0FFF : 0xFFFF; }
inline std::uint16_t endOfChainLeast(bool fat12) { return fat12 ? 0x0FF8 : 0xFFF8; }

// A directory entry as DOS writes one: the name, the attributes, the time
// and date of the last write, the first cluster and the size; the bytes
// between the attributes and the time (which later systems use for the
// creation and access stamps) zero.
void putEntry(std::span<std::uint8_t> at, const StoredName& name, std::uint8_t attributes, DosStamp stamp,
              std::uint32_t cluster, std::uint32_t size);
// The creation and access stamps that later systems keep in those bytes,
// and that emulators show (dosbox's DIR shows the creation stamp).
void putCreationStamps(std::span<std::uint8_t> at, DosStamp stamp);

// The names of the "." and ".." entries of a subdirectory.
StoredName dotName();
StoredName dotDotName();

// The checksum of a short name that the long-name entries before it carry.
std::uint8_t shortNameChecksum(const StoredName& stored);

}  // namespace qv::fat
