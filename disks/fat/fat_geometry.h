// The layout of a FAT volume as its boot sector's parameter block describes
// it, and the standard diskette formats (which also give the layout of the
// early diskettes whose boot sector has no parameter block: their media byte,
// the first byte of the FAT, and the image size name the format).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv::fat {

struct Geometry {
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectorsPerCluster = 1;
  std::uint16_t reservedSectors = 1;
  std::uint8_t fatCount = 2;
  std::uint16_t rootEntries = 224;
  std::uint32_t totalSectors = 2880;
  std::uint8_t media = 0xF0;
  std::uint16_t sectorsPerFat = 9;
  std::uint16_t sectorsPerTrack = 18;
  std::uint16_t heads = 2;

  std::uint32_t rootDirSectors() const { return (rootEntries * 32u + bytesPerSector - 1) / bytesPerSector; }
  std::uint32_t firstFatSector() const { return reservedSectors; }
  std::uint32_t rootDirSector() const { return reservedSectors + std::uint32_t{fatCount} * sectorsPerFat; }
  std::uint32_t firstDataSector() const { return rootDirSector() + rootDirSectors(); }
  std::uint32_t clusterBytes() const { return std::uint32_t{bytesPerSector} * sectorsPerCluster; }
  // Data clusters, numbered 2 .. clusterCount() + 1; 0 when the system area
  // alone does not fit in totalSectors.
  std::uint32_t clusterCount() const {
    return totalSectors > firstDataSector() ? (totalSectors - firstDataSector()) / sectorsPerCluster : 0;
  }
  // FAT12 below 4085 clusters, FAT16 from there (what decides is the count).
  bool isFat12() const { return clusterCount() < 4085; }
  std::uint64_t totalBytes() const { return std::uint64_t{totalSectors} * bytesPerSector; }
};

// The standard diskettes, smallest first.
enum class DisketteFormat { k160, k180, k320, k360, k720, k1200, k1440, k2880 };

Geometry disketteGeometry(DisketteFormat format);
// "1440" for k1440 and so on: the size in KB, as formatting tools name them.
std::string_view disketteFormatName(DisketteFormat format);
// The format named "160" ... "2880"; none for any other text.
std::optional<DisketteFormat> disketteFormatNamed(std::string_view name);

// The parameter block of a boot sector (at least 512 bytes), when its fields
// describe a FAT12 or FAT16 volume that a sane formatter could have written.
std::optional<Geometry> geometryFromBootSector(std::span<const std::uint8_t> bootSector);

// The format of a diskette without a parameter block: the media byte and
// the image size. An exact size match wins; a media byte that only one
// format uses names that format whatever the size (a truncated image).
std::optional<Geometry> geometryFromMediaByte(std::uint8_t media, std::uint64_t imageSize);

}  // namespace qv::fat
