// The layout of the entries of a ZIP in its file: every local header read
// and held against the directory, and no byte of the file in two entries.
// The directory alone decides what is expanded, so a directory that points
// many entries at one header (a "ZIP bomb" of a few KB that expands to
// gigabytes) or an entry whose data holds the next entry's header would
// otherwise pass every other check.
#include <cstdlib>
#include <cstring>

#include "tools/zip_format.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace {

using namespace zip;

constexpr std::uint32_t kAll32 = 0xffffffffu;

// A header, its name and a usual extra field come in one read.
constexpr unsigned long kFirstRead = 1024;

struct Span {
  std::uint64_t start;
  std::uint64_t end;
  unsigned long index;
};

int compareSpans(const void* a, const void* b) {
  const auto* x = static_cast<const Span*>(a);
  const auto* y = static_cast<const Span*>(b);
  if (x->start != y->start) return x->start < y->start ? -1 : 1;
  return x->index < y->index ? -1 : x->index > y->index ? 1 : 0;
}

// The sizes of a local ZIP64 extra field, which holds both when either is
// recorded as all ones.
bool localZip64Sizes(const unsigned char* extra, unsigned length, std::uint64_t* size, std::uint64_t* compressed) {
  for (unsigned at = 0; at + 4 <= length;) {
    unsigned id = get16(extra + at);
    unsigned fieldSize = get16(extra + at + 2);
    if (at + 4 + fieldSize > length) return false;
    if (id == kExtraZip64 && fieldSize >= 16) {
      *size = get64(extra + at + 4);
      *compressed = get64(extra + at + 12);
      return true;
    }
    at += 4 + fieldSize;
  }
  return false;
}

// A value of the local header agrees with the directory's, or is zero where
// a data descriptor after the data holds it.
bool agrees(std::uint64_t local, std::uint64_t central, bool descriptor) {
  return local == central || (descriptor && local == 0);
}

// The local header `h` (with its name and extra field) tells of the same
// entry as the directory: the same name, method, CRC and sizes.
bool localHeaderAgrees(const ZipEntry& e, const unsigned char* h) {
  unsigned nameLength = get16(h + kLocalNameLength);
  unsigned extraLength = get16(h + kLocalExtraLength);
  if (nameLength != e.nameLength || std::memcmp(h + kLocalHeaderSize, e.name, nameLength) != 0) return false;
  if (get16(h + kLocalMethod) != e.method) return false;
  bool descriptor = ((get16(h + kLocalFlags) | e.flags) & kFlagDataDescriptor) != 0;
  if (!agrees(get32(h + kLocalCrc), e.crc, descriptor)) return false;
  std::uint64_t size = get32(h + kLocalSize);
  std::uint64_t compressed = get32(h + kLocalCompressedSize);
  if ((size == kAll32 || compressed == kAll32) &&
      !localZip64Sizes(h + kLocalHeaderSize + nameLength, extraLength, &size, &compressed)) {
    return false;
  }
  return agrees(size, e.size, descriptor) && agrees(compressed, e.compressedSize, descriptor);
}

}  // namespace

bool ZipDirectory::readLocalHeaders(Failure& failure) {
  // Room for the largest header: its name and extra field may each be 64 KiB.
  constexpr unsigned long kScratch = kLocalHeaderSize + 2 * 65535ul;
  auto* h = static_cast<unsigned char*>(std::malloc(kScratch));
  if (!h) {
    fail(failure, FailureKind::System, "cannot read the archive: out of memory");
    return false;
  }
  struct Freer {
    void* p;
    ~Freer() { std::free(p); }
  } freeScratch{h};
  unsigned long disagrees = count_;
  char shown[512];
  for (unsigned long i = 0; i < count_; ++i) {
    ZipEntry& e = entries_[i];
    // The directory has made sure a whole header fits before it.
    std::uint64_t room = dirStart_ - e.localOffset;
    unsigned long first = room < kFirstRead ? static_cast<unsigned long>(room) : kFirstRead;
    if (!readAt(file_, h, first, e.localOffset) || get32(h) != kLocalHeader) {
      fail(failure, FailureKind::Damaged, "%s: damaged in the archive: its header is missing",
           shownName(e.name, e.nameLength, shown, sizeof shown));
      return false;
    }
    unsigned long whole = kLocalHeaderSize + get16(h + kLocalNameLength) + get16(h + kLocalExtraLength);
    std::uint64_t data = e.localOffset + whole;
    if (data > dirStart_ || e.compressedSize > dirStart_ - data) {
      fail(failure, FailureKind::Damaged, "%s: damaged in the archive: its data runs past the end",
           shownName(e.name, e.nameLength, shown, sizeof shown));
      return false;
    }
    e.dataOffset = data;
    if (disagrees != count_) continue;
    if (whole > first && !readAt(file_, h + first, whole - first, e.localOffset + first)) {
      fail(failure, FailureKind::Damaged, "%s: damaged in the archive: its header cannot be read",
           shownName(e.name, e.nameLength, shown, sizeof shown));
      return false;
    }
    if (!localHeaderAgrees(e, h)) disagrees = i;
  }
  // Two entries over the same bytes say more about the archive than one
  // header that disagrees: that is told first.
  if (!checkNoOverlap(failure)) return false;
  if (disagrees != count_) {
    const ZipEntry& e = entries_[disagrees];
    fail(failure, FailureKind::Damaged, "%s: damaged in the archive: its local header does not match the directory",
         shownName(e.name, e.nameLength, shown, sizeof shown));
    return false;
  }
  return true;
}

bool ZipDirectory::checkNoOverlap(Failure& failure) {
  if (count_ < 2) return true;
  auto* spans = static_cast<Span*>(std::malloc(count_ * sizeof(Span)));
  if (!spans) {
    fail(failure, FailureKind::System, "cannot read the archive: out of memory");
    return false;
  }
  struct Freer {
    void* p;
    ~Freer() { std::free(p); }
  } freeSpans{spans};
  bool sorted = true;
  for (unsigned long i = 0; i < count_; ++i) {
    spans[i] = {entries_[i].localOffset, entries_[i].dataOffset + entries_[i].compressedSize, i};
    if (i > 0 && compareSpans(&spans[i - 1], &spans[i]) > 0) sorted = false;
  }
  if (!sorted) std::qsort(spans, count_, sizeof(Span), compareSpans);
  for (unsigned long i = 1; i < count_; ++i) {
    if (spans[i - 1].end <= spans[i].start) continue;
    const ZipEntry& later = entries_[spans[i].index];
    const ZipEntry& earlier = entries_[spans[i - 1].index];
    char shown[512];
    char other[512];
    fail(failure, FailureKind::Damaged, "%s: damaged in the archive: it overlaps %s (entries that share their bytes)",
         shownName(later.name, later.nameLength, shown, sizeof shown),
         shownName(earlier.name, earlier.nameLength, other, sizeof other));
    return false;
  }
  return true;
}

}  // namespace qv::tools
