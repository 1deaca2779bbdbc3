// Reading the directory of a ZIP held in, or appended to, a file: plain ZIPs
// and ZIP64, with offsets counted from the start of the file or from the
// start of the ZIP (a ZIP appended raw to a program), entries with or
// without data descriptors. Uses only the C library, for the stub.
#pragma once

#include <cstdint>

#include "tools/sfx_failure.h"
#include "tools/sfx_host.h"

namespace qv::tools {

enum class EntryType { File, Directory, Link, Other };

struct ZipEntry {
  const char* name = nullptr;  // NUL-terminated copy, as stored
  unsigned nameLength = 0;
  unsigned method = 0;
  unsigned flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;  // in the file, corrected
  std::uint64_t dataOffset = 0;   // where its data starts, after its local header
  EntryType type = EntryType::File;
  unsigned permissions = 0;  // the 0777 bits; 0 when the archive records none
  bool hasPermissions = false;
  long long mtime = 0;  // seconds since 1970, UTC
  bool hasUtcTime = false;
  std::uint16_t dosDate = 0;
  std::uint16_t dosTime = 0;
};

class ZipDirectory {
 public:
  ZipDirectory() = default;
  ~ZipDirectory();
  ZipDirectory(const ZipDirectory&) = delete;
  ZipDirectory& operator=(const ZipDirectory&) = delete;

  // Opens the file at `path` and reads the directory of the ZIP in it or
  // appended to it; a program with nothing appended holds no archive.
  // Every entry's local header is read and checked against the directory,
  // and no two entries may share a byte: an archive whose directory points
  // many entries at the same data (a "ZIP bomb") or whose entries run into
  // each other is refused as damaged, naming the entries. False with
  // `failure` set.
  bool open(const char* path, Failure& failure);
  HostFile file() const { return file_; }

  unsigned long count() const { return count_; }
  const ZipEntry& entry(unsigned long i) const { return entries_[i]; }

  // Where the data of `e` starts in the file, through its local header.
  bool dataOffset(const ZipEntry& e, std::uint64_t* offset, Failure& failure) const;

 private:
  bool read(std::uint64_t programEnd, Failure& failure);
  bool parse(const unsigned char* dir, std::uint64_t dirSize, std::uint64_t count, std::uint64_t shift,
             std::uint64_t dirStart, Failure& failure);
  bool readLocalHeaders(Failure& failure);  // in zip_layout.cpp
  bool checkNoOverlap(Failure& failure);

  HostFile file_ = kNoFile;
  std::uint64_t fileSize_ = 0;
  std::uint64_t dirStart_ = 0;  // where the directory starts: every entry's data ends before
  ZipEntry* entries_ = nullptr;
  char* names_ = nullptr;
  unsigned long count_ = 0;
};

// Sets the failure with the entry named first, as every refusal and
// damage of an entry is told: "NAME: <format>".
void failEntry(Failure& failure, FailureKind kind, const ZipEntry& e, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// When `e` was last modified, in seconds since 1970 UTC: its extended time
// stamp, else its DOS date and time taken in the local zone.
long long modificationTime(const ZipEntry& e);

// How many of a program's first bytes programEnd needs.
constexpr unsigned long kProgramHeaderBytes = 4096;

// The end of the program in `header` (its first kProgramHeaderBytes, or as
// many as the file has): where an ELF program's section headers end, or a
// Windows program's last section, which in a linked program is the end of
// the file. 0 when `header` is neither.
std::uint64_t programEnd(const unsigned char* header, unsigned long length);

}  // namespace qv::tools
