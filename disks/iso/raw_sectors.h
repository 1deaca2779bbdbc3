// The data track of a CD kept in raw sectors (a BIN file, as CD rippers
// write them) as the 2048-byte logical sectors an ISO 9660 volume is read
// in. A raw sector of 2352 bytes holds its 2048 bytes of user data after
// the sync pattern and header (Mode 1: at byte 16) or after the header and
// the subheader (Mode 2 form 1: at byte 24); a sector of 2336 bytes holds
// a Mode 2 sector without sync and header (user data at byte 8); a track
// of 2048-byte sectors holds the user data alone. This is how the emulator
// reads data tracks, and how CD-ROM drives give them to DOS.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "disks/fat/fat_source.h"

namespace qv::iso {

enum class SectorFormat {
  mode1Cooked,      // MODE1/2048: user data only
  mode1Raw,         // MODE1/2352
  mode2Raw,         // MODE2/2352, form 1
  mode2Headerless,  // MODE2/2336, form 1
};

inline constexpr std::uint32_t kUserDataBytes = 2048;

struct SectorLayout {
  std::uint32_t size = kUserDataBytes;  // bytes of one sector in the file
  std::uint32_t userData = 0;           // where its user data starts
};

SectorLayout layoutOf(SectorFormat format);
// As a CUE sheet names it: "MODE1/2352".
std::string_view formatName(SectorFormat format);

// The logical sectors of a track of `format` sectors that starts at byte
// `start` of `file` and holds at most `sectors` sectors (to the end of the
// file when none is given). Its size is the user data of the whole sectors
// that lie in the file: a sector cut short by the end of the file is none
// of it, so a read that reaches it fails as a read past the end does.
class RawTrackSource final : public fat::ByteSource {
 public:
  RawTrackSource(std::unique_ptr<fat::ByteSource> file, std::uint64_t start, SectorFormat format,
                 std::optional<std::uint64_t> sectors = std::nullopt);

  std::uint64_t size() const override { return sectors_ * kUserDataBytes; }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::unique_ptr<fat::ByteSource> file_;
  std::uint64_t start_;
  SectorLayout layout_;
  std::uint64_t sectors_ = 0;
  std::vector<std::uint8_t> buffer_;  // raw sectors read at once
};

// The format of a file of raw sectors that holds an ISO 9660 volume from
// its first sector (a BIN named without its CUE sheet), told by where its
// primary volume descriptor lies, in the order the emulator tries them;
// nullopt when it lies at none of those places. A file of 2048-byte
// sectors (an ISO image) is mode1Cooked.
std::optional<SectorFormat> findTrackFormat(fat::ByteSource& file);

}  // namespace qv::iso
