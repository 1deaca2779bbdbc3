#include "disks/fat/fat_partition.h"

#include <cstdio>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_geometry.h"

namespace qv::fat {
namespace {

constexpr std::size_t kTableAt = 0x1BE;
constexpr std::size_t kEntryBytes = 16;

std::string hexType(std::uint8_t type) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", type);
  return text;
}

// The first FAT sector of an early diskette: the media byte, then two bytes
// of ones. No partitioned disk has a FAT in its second sector.
bool isFatHead(std::span<const std::uint8_t> sector) {
  return sector.size() >= 3 && (sector[0] == 0xF0 || sector[0] >= 0xF8) && sector[1] == 0xFF && sector[2] == 0xFF;
}

bool overlap(const PartitionEntry& a, const PartitionEntry& b) {
  return a.offset() < b.offset() + b.length() && b.offset() < a.offset() + a.length();
}

ImageLayout problem(Status status, LayoutProblem what, std::uint8_t type = 0) {
  ImageLayout layout;
  layout.status = status;
  layout.problem = what;
  layout.partitionType = type;
  return layout;
}

ImageLayout fromTable(const PartitionTable& table, std::uint64_t imageSize) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const PartitionEntry& e = table[i];
    if (!e.used()) continue;
    if (e.sectors == 0 || e.firstSector == 0) return problem(Status::damaged, LayoutProblem::badEntry, e.type);
    for (std::size_t j = 0; j < i; ++j)
      if (table[j].used() && overlap(table[j], e)) return problem(Status::damaged, LayoutProblem::overlapping, e.type);
  }
  const PartitionEntry* fat32 = nullptr;
  const PartitionEntry* firstUsed = nullptr;
  bool onlyExtended = true;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const PartitionEntry& e = table[i];
    if (!e.used()) continue;
    if (!firstUsed) firstUsed = &e;
    const PartitionKind kind = partitionKind(e.type);
    if (kind == PartitionKind::fat12 || kind == PartitionKind::fat16) {
      if (e.offset() + kTableSectorBytes > imageSize)
        return problem(Status::damaged, LayoutProblem::startsPastImage, e.type);
      ImageLayout layout;
      layout.status = Status::ok;
      layout.extent = {e.offset(), e.length()};
      layout.partition = static_cast<int>(i);
      layout.partitionType = e.type;
      return layout;
    }
    if (kind == PartitionKind::fat32 && !fat32) fat32 = &e;
    if (kind != PartitionKind::extended) onlyExtended = false;
  }
  if (!firstUsed) return problem(Status::notFat, LayoutProblem::noPartition);
  if (fat32) return problem(Status::notFat, LayoutProblem::fat32Only, fat32->type);
  if (onlyExtended) return problem(Status::notFat, LayoutProblem::extendedOnly, firstUsed->type);
  return problem(Status::notFat, LayoutProblem::noDosPartition, firstUsed->type);
}

}  // namespace

std::optional<PartitionTable> partitionTableOf(std::span<const std::uint8_t> sector) {
  if (sector.size() < 512 || sector[510] != 0x55 || sector[511] != 0xAA) return std::nullopt;
  PartitionTable table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::span<const std::uint8_t> raw = sector.subspan(kTableAt + i * kEntryBytes, kEntryBytes);
    if (raw[0] != 0 && raw[0] != 0x80) return std::nullopt;
    table[i] = {raw[0], raw[4], le32(raw, 8), le32(raw, 12)};
  }
  return table;
}

PartitionKind partitionKind(std::uint8_t type) {
  switch (type) {
    case 0x00: return PartitionKind::empty;
    case 0x01: return PartitionKind::fat12;
    case 0x04:
    case 0x06:
    case 0x0E: return PartitionKind::fat16;
    case 0x0B:
    case 0x0C: return PartitionKind::fat32;
    case 0x05:
    case 0x0F:
    case 0x85: return PartitionKind::extended;
    default: return PartitionKind::other;
  }
}

ImageLayout findVolume(ByteSource& image) {
  const std::uint64_t size = image.size();
  if (size < 2 * kTableSectorBytes) {
    // Too short for a table and a volume behind it: a volume of its own, or
    // nothing.
    ImageLayout whole;
    whole.status = Status::ok;
    if (size < kTableSectorBytes) whole.status = Status::notFat;
    return whole;
  }
  std::array<std::uint8_t, 2 * kTableSectorBytes> head{};
  if (!image.readAt(0, head)) return problem(Status::readError, LayoutProblem::none);
  const std::span<const std::uint8_t> first = std::span<const std::uint8_t>(head).first(kTableSectorBytes);
  ImageLayout whole;
  whole.status = Status::ok;
  if (geometryFromBootSector(first)) return whole;
  if (isFatHead(std::span<const std::uint8_t>(head).subspan(kTableSectorBytes))) return whole;
  if (const std::optional<PartitionTable> table = partitionTableOf(first)) return fromTable(*table, size);
  return problem(Status::notFat, LayoutProblem::none);
}

std::string layoutText(const ImageLayout& layout) {
  const std::string type = "type " + hexType(layout.partitionType);
  switch (layout.problem) {
    case LayoutProblem::none:
      if (layout.status == Status::readError) return "the first sectors cannot be read";
      if (layout.status != Status::ok) return "no FAT volume and no partition table";
      if (!layout.partition) return "a FAT volume without partitions";
      return "partition " + std::to_string(*layout.partition + 1) + " (" + type + ")";
    case LayoutProblem::noPartition: return "a partition table without partitions";
    case LayoutProblem::extendedOnly: return "only an extended partition (" + type + "), no primary one";
    case LayoutProblem::fat32Only: return "a FAT32 partition (" + type + "), which DOS does not read";
    case LayoutProblem::noDosPartition: return "no DOS partition (the first is of " + type + ")";
    case LayoutProblem::overlapping: return "partitions that overlap";
    case LayoutProblem::badEntry: return "a partition entry of no sectors or at sector 0 (" + type + ")";
    case LayoutProblem::startsPastImage: return "a DOS partition (" + type + ") that starts past the end of the image";
  }
  return "an unknown layout";
}

}  // namespace qv::fat
