#include "disks/fat/fat_entries.h"

#include <algorithm>

#include "disks/fat/fat_bytes.h"

namespace qv::fat {

std::size_t fatCellOffset(bool fat12, std::uint32_t cluster) {
  return fat12 ? std::size_t{cluster} + cluster / 2 : std::size_t{cluster} * 2;
}

std::uint16_t fatCell(std::span<const std::uint8_t> fat, bool fat12, std::uint32_t cluster) {
  const std::uint16_t pair = le16(fat, fatCellOffset(fat12, cluster));
  if (!fat12) return pair;
  return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

void setFatCell(std::span<std::uint8_t> fat, bool fat12, std::uint32_t cluster, std::uint16_t value) {
  const std::size_t at = fatCellOffset(fat12, cluster);
  if (!fat12) {
    put16(fat, at, value);
  } else if (cluster & 1) {
    fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value << 4) & 0xF0));
    fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
  } else {
    fat[at] = static_cast<std::uint8_t>(value);
    fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
  }
}

void putEntry(std::span<std::uint8_t> at, const StoredName& name, std::uint8_t attributes, DosStamp stamp,
              std::uint32_t cluster, std::uint32_t size) {
  std::copy(name.begin(), name.end(), at.begin());
  at[11] = attributes;
  std::fill(at.begin() + 12, at.begin() + 22, std::uint8_t{0});
  put16(at, 22, stamp.time);
  put16(at, 24, stamp.date);
  put16(at, 26, static_cast<std::uint16_t>(cluster));
  put32(at, 28, size);
}

void putCreationStamps(std::span<std::uint8_t> at, DosStamp stamp) {
  put16(at, 14, stamp.time);
  put16(at, 16, stamp.date);
  put16(at, 18, stamp.date);
}

StoredName dotName() {
  StoredName name;
  name.fill(' ');
  name[0] = '.';
  return name;
}

StoredName dotDotName() {
  StoredName name = dotName();
  name[1] = '.';
  return name;
}

std::uint8_t shortNameChecksum(const StoredName& stored) {
  std::uint8_t sum = 0;
  for (std::uint8_t c : stored) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
  return sum;
}

}  // namespace qv::fat
