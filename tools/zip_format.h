// The records of a ZIP file as the reader in the stub and the writer in the
// distribution builder both see them: signatures, field offsets and
// little-endian access. Header-only and free of the C++ library's run-time
// parts, so that the stub can use it and still link against the C library
// alone.
#pragma once

#include <cstdint>

namespace qv::tools::zip {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kDigitalSignature = 0x05054b50;  // may close the directory

constexpr unsigned kLocalHeaderSize = 30;
constexpr unsigned kCentralHeaderSize = 46;
constexpr unsigned kEndRecordSize = 22;
constexpr unsigned kZip64LocatorSize = 20;
constexpr unsigned kZip64EndRecordSize = 56;

// Compression methods.
constexpr unsigned kStored = 0;
constexpr unsigned kDeflated = 8;
constexpr unsigned kBzip2 = 12;
constexpr unsigned kLzma = 14;

// General-purpose flags.
constexpr unsigned kFlagEncrypted = 0x0001;
constexpr unsigned kFlagDataDescriptor = 0x0008;
constexpr unsigned kFlagStrongEncryption = 0x0040;
constexpr unsigned kFlagUtf8 = 0x0800;

// "Version made by": the high byte names the system whose attributes the
// external attribute field holds; on Unix its high 16 bits are st_mode.
constexpr unsigned kMadeByUnix = 3;
// The file type in the high half of a Unix entry's external attributes, in
// the bits of a Unix mode on every host.
constexpr unsigned kUnixTypeMask = 0170000;
constexpr unsigned kUnixFile = 0100000;
constexpr unsigned kUnixDirectory = 0040000;
constexpr unsigned kUnixLink = 0120000;
constexpr unsigned kUnixFifo = 0010000;

// Extra fields.
constexpr unsigned kExtraZip64 = 0x0001;
constexpr unsigned kExtraTimestamp = 0x5455;  // "UT": modification time in UTC

// Local header fields (offsets from the signature).
constexpr unsigned kLocalFlags = 6;
constexpr unsigned kLocalMethod = 8;
constexpr unsigned kLocalCrc = 14;
constexpr unsigned kLocalCompressedSize = 18;
constexpr unsigned kLocalSize = 22;
constexpr unsigned kLocalNameLength = 26;
constexpr unsigned kLocalExtraLength = 28;

// Central header fields.
constexpr unsigned kCentralMadeBy = 4;
constexpr unsigned kCentralFlags = 8;
constexpr unsigned kCentralMethod = 10;
constexpr unsigned kCentralTime = 12;
constexpr unsigned kCentralDate = 14;
constexpr unsigned kCentralCrc = 16;
constexpr unsigned kCentralCompressedSize = 20;
constexpr unsigned kCentralSize = 24;
constexpr unsigned kCentralNameLength = 28;
constexpr unsigned kCentralExtraLength = 30;
constexpr unsigned kCentralCommentLength = 32;
constexpr unsigned kCentralExternalAttributes = 38;
constexpr unsigned kCentralLocalOffset = 42;

// End record fields.
constexpr unsigned kEndEntries = 10;
constexpr unsigned kEndDirectorySize = 12;
constexpr unsigned kEndDirectoryOffset = 16;
constexpr unsigned kEndCommentLength = 20;

// ZIP64 locator and end record fields.
constexpr unsigned kLocatorEndOffset = 8;
constexpr unsigned kZip64EndEntries = 32;
constexpr unsigned kZip64EndDirectorySize = 40;
constexpr unsigned kZip64EndDirectoryOffset = 48;

inline std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(get32(p)) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
}
inline void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace qv::tools::zip
