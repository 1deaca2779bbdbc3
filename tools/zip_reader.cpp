#include "tools/zip_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tools/zip_format.h"

namespace qv::tools {
namespace {

using namespace zip;

constexpr std::uint64_t kMaxComment = 65535;
constexpr std::uint32_t kAll32 = 0xffffffffu;

// The directory is read whole; a larger one is not a distribution's.
constexpr std::uint64_t kMaxDirectory = 1ull << 30;

void damaged(Failure& f, const char* why) { fail(f, FailureKind::Damaged, "the archive is damaged: %s", why); }

// A directory entry that cannot be read has no name to tell: the one
// before it names the place.
void damagedEntry(Failure& f, const ZipEntry* entries, std::uint64_t i) {
  if (i == 0) {
    damaged(f, "the first entry of its directory is damaged");
    return;
  }
  char shown[512];
  const ZipEntry& before = entries[i - 1];
  fail(f, FailureKind::Damaged, "the archive is damaged: the entry after %s in its directory is damaged",
       shownName(before.name, before.nameLength, shown, sizeof shown));
}

// An end record whose count disagrees with the directory it points at.
bool miscounted(Failure& f, std::uint64_t count, const char* moreOrFewer) {
  char why[128];
  std::snprintf(why, sizeof why, "its end record counts %s entries (%llu) than its directory holds", moreOrFewer,
                static_cast<unsigned long long>(count));
  damaged(f, why);
  return false;
}

// What may follow the last entry in the directory: nothing, or a digital
// signature record that fills it.
bool directoryEndsAt(const unsigned char* dir, std::uint64_t at, std::uint64_t dirSize) {
  if (at == dirSize) return true;
  return dirSize - at >= 6 && get32(dir + at) == kDigitalSignature && dirSize - at - 6 == get16(dir + at + 4);
}

// Applies a ZIP64 extra field to the values recorded as all ones.
bool applyZip64(const unsigned char* p, unsigned length, ZipEntry& e, bool sizeMissing, bool compressedMissing,
                bool offsetMissing) {
  unsigned at = 0;
  auto next = [&](std::uint64_t& v) {
    if (at + 8 > length) return false;
    v = get64(p + at);
    at += 8;
    return true;
  };
  if (sizeMissing && !next(e.size)) return false;
  if (compressedMissing && !next(e.compressedSize)) return false;
  if (offsetMissing && !next(e.localOffset)) return false;
  return true;
}

void readExtras(const unsigned char* p, unsigned length, ZipEntry& e, bool sizeMissing, bool compressedMissing,
                bool offsetMissing, bool* zip64ok) {
  *zip64ok = !(sizeMissing || compressedMissing || offsetMissing);
  unsigned at = 0;
  while (at + 4 <= length) {
    unsigned id = get16(p + at);
    unsigned size = get16(p + at + 2);
    const unsigned char* data = p + at + 4;
    if (at + 4 + size > length) break;
    if (id == kExtraZip64) {
      *zip64ok = applyZip64(data, size, e, sizeMissing, compressedMissing, offsetMissing);
    } else if (id == kExtraTimestamp && size >= 5 && (data[0] & 1)) {
      e.mtime = static_cast<std::int32_t>(get32(data + 1));
      e.hasUtcTime = true;
    }
    at += 4 + size;
  }
}

}  // namespace

void failEntry(Failure& failure, FailureKind kind, const ZipEntry& e, const char* format, ...) {
  char why[768];
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, sizeof why, format, args);
  va_end(args);
  char shown[512];
  fail(failure, kind, "%s: %s", shownName(e.name, e.nameLength, shown, sizeof shown), why);
}

long long modificationTime(const ZipEntry& e) {
  if (e.hasUtcTime) return e.mtime;
  struct tm t {};
  t.tm_year = ((e.dosDate >> 9) & 0x7f) + 80;
  t.tm_mon = ((e.dosDate >> 5) & 0x0f) - 1;
  t.tm_mday = e.dosDate & 0x1f;
  t.tm_hour = (e.dosTime >> 11) & 0x1f;
  t.tm_min = (e.dosTime >> 5) & 0x3f;
  t.tm_sec = (e.dosTime & 0x1f) * 2;
  t.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&t));
}

namespace {

std::uint64_t elfProgramEnd(const unsigned char* header, unsigned long length) {
  if (length < 64 || header[4] != 2 || header[5] != 1) return 0;
  return get64(header + 0x28) + static_cast<std::uint64_t>(get16(header + 0x3a)) * get16(header + 0x3c);
}

// A Windows program: the DOS header points to the PE header, whose section
// table follows the optional header.
std::uint64_t peProgramEnd(const unsigned char* header, unsigned long length) {
  if (length < 0x40) return 0;
  std::uint64_t pe = get32(header + 0x3c);
  if (pe + 24 > length || std::memcmp(header + pe, "PE\0\0", 4) != 0) return 0;
  unsigned sections = get16(header + pe + 6);
  std::uint64_t table = pe + 24 + get16(header + pe + 20);
  if (sections == 0 || table + 40ull * sections > length) return 0;
  std::uint64_t end = 0;
  for (unsigned i = 0; i < sections; ++i) {
    const unsigned char* s = header + table + 40ull * i;
    std::uint64_t rawSize = get32(s + 16);
    std::uint64_t rawStart = get32(s + 20);
    if (rawSize > 0 && rawStart + rawSize > end) end = rawStart + rawSize;
  }
  return end;
}

}  // namespace

std::uint64_t programEnd(const unsigned char* header, unsigned long length) {
  if (length >= 4 && std::memcmp(header,
                                 "\x7f"
                                 "ELF",
                                 4) == 0)
    return elfProgramEnd(header, length);
  if (length >= 2 && header[0] == 'M' && header[1] == 'Z') return peProgramEnd(header, length);
  return 0;
}

ZipDirectory::~ZipDirectory() {
  std::free(entries_);
  std::free(names_);
  closeNativeHandle(file_);
}

bool ZipDirectory::open(const char* path, Failure& failure) {
  file_ = openForReading(path);
  if (file_ == kNoFile) {
    int error = lastError();
    char shown[512];
    fail(failure, FailureKind::System, "cannot open the archive %s: %s",
         shownName(path, std::strlen(path), shown, sizeof shown), reasonFor(error));
    return false;
  }
  if (!sizeOf(file_, &fileSize_)) {
    fail(failure, FailureKind::System, "cannot read the archive: %s", reasonFor(lastError()));
    return false;
  }
  unsigned char header[kProgramHeaderBytes] = {};
  unsigned long headerLength = fileSize_ < sizeof header ? static_cast<unsigned long>(fileSize_) : sizeof header;
  return read(readAt(file_, header, headerLength, 0) ? programEnd(header, headerLength) : 0, failure);
}

bool ZipDirectory::read(std::uint64_t programEnd, Failure& failure) {
  HostFile fd = file_;
  if (fileSize_ <= programEnd) {
    fail(failure, FailureKind::NoArchive, "no archive is appended to this program");
    return false;
  }
  // The end record lies in the last 22 bytes plus the comment.
  std::uint64_t tailSize = fileSize_ < kEndRecordSize + kMaxComment ? fileSize_ : kEndRecordSize + kMaxComment;
  std::uint64_t tailStart = fileSize_ - tailSize;
  auto* tail = static_cast<unsigned char*>(std::malloc(tailSize));
  if (!tail) {
    fail(failure, FailureKind::System, "cannot read the archive: %s", reasonFor(outOfMemoryError()));
    return false;
  }
  struct Freer {
    void* p;
    ~Freer() { std::free(p); }
  } freeTail{tail};
  if (!readAt(fd, tail, tailSize, tailStart)) {
    int error = lastError();
    fail(failure, FailureKind::System, "cannot read the archive: %s", error ? reasonFor(error) : "cut short");
    return false;
  }
  // The last end record whose comment fits in the file; else the last one
  // at all, its comment cut short (the comment is never read), as other
  // tools read it. Never one in the program itself, whose code may hold the
  // signature's bytes.
  long end = -1;
  long cutShort = -1;
  long lowest = programEnd > tailStart ? static_cast<long>(programEnd - tailStart) : 0;
  for (long at = static_cast<long>(tailSize) - kEndRecordSize; at >= lowest; --at) {
    if (get32(tail + at) != kEndRecord) continue;
    if (cutShort < 0) cutShort = at;
    if (static_cast<std::uint64_t>(at) + kEndRecordSize + get16(tail + at + kEndCommentLength) <= tailSize) {
      end = at;
      break;
    }
  }
  if (end < 0) end = cutShort;
  if (end < 0) {
    // Something follows the program, but not a ZIP's end: an archive cut
    // short, or no archive at all.
    unsigned char start[4] = {};
    bool zipStart = readAt(fd, start, 4, programEnd) && get32(start) == kLocalHeader;
    if (programEnd == 0 && !zipStart) {
      fail(failure, FailureKind::NoArchive, "no archive is appended to this program");
    } else {
      damaged(failure, "its directory at the end is missing (cut short?)");
    }
    return false;
  }
  const unsigned char* rec = tail + end;
  std::uint64_t endPos = tailStart + static_cast<std::uint64_t>(end);
  std::uint64_t count = get16(rec + kEndEntries);
  std::uint64_t dirSize = get32(rec + kEndDirectorySize);
  std::uint64_t dirOffset = get32(rec + kEndDirectoryOffset);
  std::uint64_t dirEnd = endPos;  // where the directory must end in the file
  if (endPos >= kZip64LocatorSize) {
    unsigned char locator[kZip64LocatorSize];
    if (readAt(fd, locator, sizeof locator, endPos - kZip64LocatorSize) && get32(locator) == kZip64Locator) {
      if (endPos < kZip64LocatorSize + kZip64EndRecordSize) {
        damaged(failure, "its ZIP64 end record is missing");
        return false;
      }
      std::uint64_t recordPos = endPos - kZip64LocatorSize - kZip64EndRecordSize;
      unsigned char z64[kZip64EndRecordSize];
      if (!readAt(fd, z64, sizeof z64, recordPos) || get32(z64) != kZip64EndRecord) {
        damaged(failure, "its ZIP64 end record is missing");
        return false;
      }
      count = get64(z64 + kZip64EndEntries);
      dirSize = get64(z64 + kZip64EndDirectorySize);
      dirOffset = get64(z64 + kZip64EndDirectoryOffset);
      dirEnd = recordPos;
    }
  }
  // Offsets may count from the start of the ZIP rather than of the file:
  // the directory ends where the end records begin, which gives the shift.
  if (dirSize > dirEnd || dirOffset > dirEnd - dirSize) {
    damaged(failure, "its directory lies outside the file");
    return false;
  }
  std::uint64_t shift = dirEnd - dirSize - dirOffset;
  if (dirSize > kMaxDirectory) {
    damaged(failure, "its directory does not hold the entries it counts");
    return false;
  }
  if (count > dirSize / kCentralHeaderSize) return miscounted(failure, count, "more");
  std::uint64_t dirStart = dirOffset + shift;
  auto* dir = static_cast<unsigned char*>(std::malloc(dirSize + 1));
  if (!dir) {
    fail(failure, FailureKind::System, "cannot read the archive: %s", reasonFor(outOfMemoryError()));
    return false;
  }
  Freer freeDir{dir};
  if (!readAt(fd, dir, dirSize, dirStart)) {
    damaged(failure, "its directory cannot be read");
    return false;
  }
  return parse(dir, dirSize, count, shift, dirStart, failure);
}

bool ZipDirectory::parse(const unsigned char* dir, std::uint64_t dirSize, std::uint64_t count, std::uint64_t shift,
                         std::uint64_t dirStart, Failure& failure) {
  entries_ = static_cast<ZipEntry*>(std::calloc(count ? count : 1, sizeof(ZipEntry)));
  names_ = static_cast<char*>(std::malloc(dirSize + count + 1));
  if (!entries_ || !names_) {
    fail(failure, FailureKind::System, "cannot read the archive: %s", reasonFor(outOfMemoryError()));
    return false;
  }
  std::uint64_t at = 0;
  char* names = names_;
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char* h = dir + at;
    if (directoryEndsAt(dir, at, dirSize)) return miscounted(failure, count, "more");
    if (at + kCentralHeaderSize > dirSize || get32(h) != kCentralHeader) {
      damagedEntry(failure, entries_, i);
      return false;
    }
    unsigned nameLength = get16(h + kCentralNameLength);
    unsigned extraLength = get16(h + kCentralExtraLength);
    unsigned commentLength = get16(h + kCentralCommentLength);
    std::uint64_t next = at + kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (next > dirSize) {
      damagedEntry(failure, entries_, i);
      return false;
    }
    ZipEntry& e = entries_[i];
    std::memcpy(names, h + kCentralHeaderSize, nameLength);
    names[nameLength] = '\0';
    e.name = names;
    e.nameLength = nameLength;
    names += nameLength + 1;
    e.flags = get16(h + kCentralFlags);
    e.method = get16(h + kCentralMethod);
    e.dosTime = get16(h + kCentralTime);
    e.dosDate = get16(h + kCentralDate);
    e.crc = get32(h + kCentralCrc);
    e.compressedSize = get32(h + kCentralCompressedSize);
    e.size = get32(h + kCentralSize);
    e.localOffset = get32(h + kCentralLocalOffset);
    bool zip64ok = true;
    readExtras(h + kCentralHeaderSize + nameLength, extraLength, e, e.size == kAll32, e.compressedSize == kAll32,
               e.localOffset == kAll32, &zip64ok);
    if (!zip64ok) {
      failEntry(failure, FailureKind::Damaged, e, "damaged in the archive: its ZIP64 sizes are missing");
      return false;
    }
    e.localOffset += shift;
    if (e.localOffset > dirStart || dirStart - e.localOffset < kLocalHeaderSize ||
        e.compressedSize > dirStart - e.localOffset) {
      failEntry(failure, FailureKind::Damaged, e, "damaged in the archive: it lies outside the archive");
      return false;
    }
    // A folder is an entry whose name ends in a slash, whatever its mode
    // says, as every tool reads it; the mode tells the rest apart.
    bool endsInSlash = nameLength > 0 && e.name[nameLength - 1] == '/';
    e.type = endsInSlash ? EntryType::Directory : EntryType::File;
    std::uint32_t mode = get32(h + kCentralExternalAttributes) >> 16;
    if ((get16(h + kCentralMadeBy) >> 8) == kMadeByUnix && mode != 0) {
      e.permissions = mode & 07777;
      e.hasPermissions = true;
      switch (mode & kUnixTypeMask) {
        // Info-ZIP records what it read from a pipe (the entry "-") as a
        // FIFO; its data is an ordinary file's.
        case kUnixFile:
        case kUnixFifo:
        case kUnixDirectory:
        case 0: break;
        case kUnixLink:
          if (!endsInSlash) e.type = EntryType::Link;
          break;
        default:
          if (!endsInSlash) e.type = EntryType::Other;
          break;
      }
    }
    at = next;
  }
  // An end record that counts fewer entries than its directory holds (none,
  // say) would hide the rest: the archive is damaged, not empty.
  if (!directoryEndsAt(dir, at, dirSize)) return miscounted(failure, count, "fewer");
  count_ = static_cast<unsigned long>(count);
  dirStart_ = dirStart;
  return readLocalHeaders(failure);
}

bool ZipDirectory::dataOffset(const ZipEntry& e, std::uint64_t* offset, Failure&) const {
  // Found and checked with the local header when the directory was read.
  *offset = e.dataOffset;
  return true;
}

}  // namespace qv::tools
