// The fields of ISO 9660 structures: numbers recorded little-endian, or in
// both byte orders (the little-endian half first), and the layout of the
// volume descriptors and directory records both the reader and the writer
// use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "disks/fat/fat_bytes.h"

namespace qv::iso {

// Logical sectors are 2048 bytes, whatever the size of the volume's
// blocks: the volume descriptors fill one each from sector 16 on (the
// first 16 are the system area), and no directory record crosses the end
// of one.
constexpr std::uint64_t kDescriptorBytes = 2048;
constexpr std::uint64_t kFirstDescriptor = 16;
constexpr std::uint8_t kPrimaryDescriptor = 1;
constexpr std::uint8_t kTerminator = 255;

// Offsets in the primary volume descriptor.
namespace pvd {
constexpr std::size_t volumeId = 40;  // 32 d-characters
constexpr std::size_t volumeBlocks = 80;
constexpr std::size_t blockSize = 128;
constexpr std::size_t pathTableBytes = 132;
constexpr std::size_t pathTableL = 140;
constexpr std::size_t pathTableM = 148;
constexpr std::size_t rootRecord = 156;  // 34 bytes
}  // namespace pvd

// Offsets in a directory record.
namespace rec {
constexpr std::size_t length = 0;
constexpr std::size_t extendedLength = 1;
constexpr std::size_t extent = 2;
constexpr std::size_t dataLength = 10;
constexpr std::size_t recorded = 18;  // 7 bytes
constexpr std::size_t flags = 25;
constexpr std::size_t unitSize = 26;
constexpr std::size_t interleaveGap = 27;
constexpr std::size_t volumeSequence = 28;
constexpr std::size_t nameLength = 32;
constexpr std::size_t name = 33;
constexpr std::size_t fixedBytes = 33;  // before the name
}  // namespace rec

namespace flag {
constexpr std::uint8_t hidden = 0x01;  // the "existence" bit
constexpr std::uint8_t directory = 0x02;
constexpr std::uint8_t associated = 0x04;
constexpr std::uint8_t multiExtent = 0x80;  // more records of this file follow
}  // namespace flag

// Little-endian numbers are read as the FAT room reads its own.
using fat::le16;
using fat::le32;

inline void putLe16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putBe16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void putLe32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  putLe16(b, at, static_cast<std::uint16_t>(v));
  putLe16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void putBe32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  putBe16(b, at, static_cast<std::uint16_t>(v >> 16));
  putBe16(b, at + 2, static_cast<std::uint16_t>(v));
}
inline void putBoth16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  putLe16(b, at, v);
  putBe16(b, at + 2, v);
}
inline void putBoth32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  putLe32(b, at, v);
  putBe32(b, at + 4, v);
}

}  // namespace qv::iso
