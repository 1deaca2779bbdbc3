#include "disks/fat/fat_geometry.h"

#include <array>
#include <bit>

#include "disks/fat/fat_bytes.h"

namespace qv::fat {
namespace {

struct Standard {
  DisketteFormat format;
  std::string_view name;
  Geometry geometry;
};

constexpr Geometry make(std::uint8_t spc, std::uint16_t rootEntries, std::uint32_t total, std::uint8_t media,
                        std::uint16_t fatSectors, std::uint16_t spt, std::uint16_t heads) {
  Geometry g;
  g.sectorsPerCluster = spc;
  g.rootEntries = rootEntries;
  g.totalSectors = total;
  g.media = media;
  g.sectorsPerFat = fatSectors;
  g.sectorsPerTrack = spt;
  g.heads = heads;
  return g;
}

// The layouts DOS's FORMAT gives each diskette.
constexpr std::array<Standard, 8> kStandards{{
    {DisketteFormat::k160, "160", make(1, 64, 320, 0xFE, 1, 8, 1)},
    {DisketteFormat::k180, "180", make(1, 64, 360, 0xFC, 2, 9, 1)},
    {DisketteFormat::k320, "320", make(2, 112, 640, 0xFF, 1, 8, 2)},
    {DisketteFormat::k360, "360", make(2, 112, 720, 0xFD, 2, 9, 2)},
    {DisketteFormat::k720, "720", make(2, 112, 1440, 0xF9, 3, 9, 2)},
    {DisketteFormat::k1200, "1200", make(1, 224, 2400, 0xF9, 7, 15, 2)},
    {DisketteFormat::k1440, "1440", make(1, 224, 2880, 0xF0, 9, 18, 2)},
    {DisketteFormat::k2880, "2880", make(2, 240, 5760, 0xF0, 9, 36, 2)},
}};

const Standard& standard(DisketteFormat format) { return kStandards[static_cast<std::size_t>(format)]; }

// FAT entries that `g`'s FAT sectors hold, for its FAT type.
std::uint64_t fatCapacity(const Geometry& g) {
  const std::uint64_t bytes = std::uint64_t{g.sectorsPerFat} * g.bytesPerSector;
  return g.isFat12() ? bytes * 2 / 3 : bytes / 2;
}

}  // namespace

Geometry disketteGeometry(DisketteFormat format) { return standard(format).geometry; }
std::string_view disketteFormatName(DisketteFormat format) { return standard(format).name; }

std::optional<DisketteFormat> disketteFormatNamed(std::string_view name) {
  for (const auto& s : kStandards)
    if (s.name == name) return s.format;
  return std::nullopt;
}

std::optional<Geometry> geometryFromBootSector(std::span<const std::uint8_t> boot) {
  if (boot.size() < 512) return std::nullopt;
  Geometry g;
  g.bytesPerSector = le16(boot, 0x0B);
  g.sectorsPerCluster = boot[0x0D];
  g.reservedSectors = le16(boot, 0x0E);
  g.fatCount = boot[0x10];
  g.rootEntries = le16(boot, 0x11);
  const std::uint16_t total16 = le16(boot, 0x13);
  g.media = boot[0x15];
  g.sectorsPerFat = le16(boot, 0x16);
  g.sectorsPerTrack = le16(boot, 0x18);
  g.heads = le16(boot, 0x1A);
  g.totalSectors = total16 != 0 ? total16 : le32(boot, 0x20);

  const bool sectorSizeOk =
      g.bytesPerSector >= 512 && g.bytesPerSector <= 4096 && std::has_single_bit(g.bytesPerSector);
  const bool clusterOk = g.sectorsPerCluster != 0 && std::has_single_bit(g.sectorsPerCluster);
  const bool mediaOk = g.media == 0xF0 || g.media >= 0xF8;
  // A FAT32 volume has no sectors per FAT here and no fixed root directory.
  if (!sectorSizeOk || !clusterOk || !mediaOk || g.reservedSectors == 0 || g.fatCount == 0 || g.fatCount > 4 ||
      g.rootEntries == 0 || g.sectorsPerFat == 0 || g.totalSectors == 0)
    return std::nullopt;
  const std::uint32_t clusters = g.clusterCount();
  if (clusters == 0 || clusters >= 65525 || fatCapacity(g) < std::uint64_t{clusters} + 2) return std::nullopt;
  return g;
}

std::optional<Geometry> geometryFromMediaByte(std::uint8_t media, std::uint64_t imageSize) {
  const Standard* only = nullptr;
  int users = 0;
  for (const auto& s : kStandards) {
    if (s.geometry.media != media) continue;
    if (s.geometry.totalBytes() == imageSize) return s.geometry;
    only = &s;
    ++users;
  }
  if (users == 1) return only->geometry;
  return std::nullopt;
}

}  // namespace qv::fat
