// A CD image's 2048-byte sectors as the raw sectors of a data track, as CD
// rippers write them into a BIN: Mode 1 (sync, header with the sector's
// address and mode, user data, EDC) or Mode 2 form 1 (sync, header,
// subheader twice, user data, EDC), 2352 bytes each, or Mode 2 without
// sync and header (2336). The EDC is the CD-ROM CRC of the sector; the
// ECC, which no reader of images checks, is left zero. For the tests of
// CUE/BIN images, here and (through qv_test_raw_cd) in the end-to-end runs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "disks/iso/raw_sectors.h"

namespace qv::test {

// The EDC of CD-ROM sectors: CRC-32 of polynomial 0x8001801B, bits reflected.
inline std::uint32_t cdEdc(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? 0xD8018001u : 0);
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t edc = 0;
  for (std::uint8_t b : bytes) edc = (edc >> 8) ^ table[(edc ^ b) & 0xFF];
  return edc;
}

inline std::uint8_t bcd(std::uint32_t n) { return static_cast<std::uint8_t>((n / 10) << 4 | (n % 10)); }

// The raw sectors of `iso` (whole 2048-byte sectors; a last part is
// padded with zeros) in `format`, the first at disc address `firstLba`.
inline std::vector<std::uint8_t> rawSectors(std::span<const std::uint8_t> iso, iso::SectorFormat format,
                                            std::uint32_t firstLba = 0) {
  const iso::SectorLayout layout = iso::layoutOf(format);
  const std::size_t count = (iso.size() + iso::kUserDataBytes - 1) / iso::kUserDataBytes;
  std::vector<std::uint8_t> out(count * layout.size, 0);
  for (std::size_t s = 0; s < count; ++s) {
    std::uint8_t* sector = out.data() + s * layout.size;
    const std::size_t from = s * iso::kUserDataBytes;
    const std::size_t n = std::min<std::size_t>(iso::kUserDataBytes, iso.size() - from);
    std::copy(iso.begin() + static_cast<std::ptrdiff_t>(from), iso.begin() + static_cast<std::ptrdiff_t>(from + n),
              sector + layout.userData);
    if (format == iso::SectorFormat::mode1Cooked) continue;
    // Mode 2 form 1: the subheader (file 0, channel 0, submode "data",
    // coding 0), written twice; its EDC covers it with the data.
    std::uint8_t* subheader = format == iso::SectorFormat::mode2Headerless ? sector : sector + 16;
    if (format != iso::SectorFormat::mode1Raw) subheader[2] = subheader[6] = 0x08;
    if (format != iso::SectorFormat::mode2Headerless) {
      sector[0] = 0;
      for (int i = 1; i < 11; ++i) sector[i] = 0xFF;
      sector[11] = 0;
      const std::uint32_t lba = firstLba + static_cast<std::uint32_t>(s) + 150;  // two seconds of lead-in
      sector[12] = bcd(lba / 75 / 60);
      sector[13] = bcd(lba / 75 % 60);
      sector[14] = bcd(lba % 75);
      sector[15] = format == iso::SectorFormat::mode1Raw ? 1 : 2;
    }
    std::uint8_t* covered = format == iso::SectorFormat::mode1Raw ? sector : subheader;
    const std::size_t coveredBytes = format == iso::SectorFormat::mode1Raw ? 16 + 2048 : 8 + 2048;
    const std::uint32_t edc = cdEdc(std::span<const std::uint8_t>(covered, coveredBytes));
    for (int i = 0; i < 4; ++i) covered[coveredBytes + i] = static_cast<std::uint8_t>(edc >> (8 * i));
  }
  return out;
}

}  // namespace qv::test
