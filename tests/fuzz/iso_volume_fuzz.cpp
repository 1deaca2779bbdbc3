// The ISO 9660 reader on arbitrary CD images: the volume is opened, and
// every directory it leads to is listed and every file read, a few levels
// deep. An input of more than 16 KB is a whole image; a shorter one is laid
// over a sound image of our writer's from sector 16 on (the volume
// descriptors, the path tables, the directories), so that most inputs are
// nearly sound volumes with damage where the fuzzer puts it.
//
// The reader's answers are checked against a walk of the image of this
// file's own, which follows the directory records alone: a directory the
// reader lists holds the same names and sizes there, a file it reads whole
// gives exactly the bytes its records' extents hold, a file it cannot read
// gives none, and every listed entry is found again under its listed name.
// The sound image itself must read whole, and no allocation is larger than
// a few times the image.
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "disks/iso/iso_image_writer.h"
#include "disks/iso/iso_volume.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/allocation_limit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kOverlayLimit = 16 * 1024;
constexpr std::size_t kOverlayAt = 16 * 2048;
constexpr std::size_t kMaxDepth = 4;
constexpr std::size_t kMaxEntries = 64;  // looked at per directory

Bytes soundImage() {
  qv::iso::ImageSpec spec;
  spec.volumeId = "FUZZ";
  spec.folders = {{"EMPTY"}};
  spec.files.push_back(qv::iso::imageFileOf({}, "README.TXT", Bytes(3000, 'r')));
  spec.files.push_back(qv::iso::imageFileOf({}, "NOTHING", {}));
  spec.files.push_back(qv::iso::imageFileOf({"SUB"}, "INNER.DAT", Bytes(1500, 'i')));
  spec.files.push_back(qv::iso::imageFileOf({"SUB", "DEEP"}, "X", Bytes(10, 'x')));
  // Records of more than one block: MANY's first block ends in padding.
  for (int i = 10; i < 70; ++i)
    spec.files.push_back(
        qv::iso::imageFileOf({"MANY"}, "F" + std::to_string(i), Bytes(1, static_cast<std::uint8_t>(i))));
  return qv::iso::buildImage(spec).bytes;
}

// ---- The walk of this file's own: directory records only. ----

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

struct RawEntry {
  std::string name;  // DOS form
  bool directory = false;
  std::uint64_t size = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;  // offset, length
};

std::string dosName(std::string id) {
  id = id.substr(0, id.find(';'));
  const auto dot = id.find('.');
  std::string base = id.substr(0, dot), ext = dot == std::string::npos ? "" : id.substr(dot + 1);
  if (base.empty()) return "";
  std::string name = base.substr(0, 8) + (ext.empty() ? "" : "." + ext.substr(0, 3));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

// The entries of the directory whose records lie at [at, at + length), as
// DOS would see them (no record crosses the end of a sector of 2048 bytes);
// nullopt when its records cannot be walked.
std::optional<std::vector<RawEntry>> rawDirectory(const Bytes& image, std::uint64_t at, std::uint64_t length,
                                                  std::uint32_t blockSize) {
  if (at > image.size() || length > image.size() - at) return std::nullopt;
  std::vector<RawEntry> out;
  std::set<std::string> seen;
  std::optional<RawEntry> open;
  for (std::uint64_t pos = 0; pos < length;) {
    const std::uint64_t blockEnd = std::min<std::uint64_t>(((at + pos) / 2048 + 1) * 2048 - at, length);
    const std::size_t len = image[at + pos];
    if (len == 0) {
      pos = blockEnd;
      continue;
    }
    if (pos + len > blockEnd || len < 34) return std::nullopt;
    const std::size_t r = at + pos;
    const std::size_t nameLength = image[r + 32];
    if (nameLength == 0 || 33 + nameLength > len) return std::nullopt;
    const std::string id(reinterpret_cast<const char*>(&image[r + 33]), nameLength);
    const std::uint8_t flags = image[r + 25];
    pos += len;
    const std::uint64_t data = (std::uint64_t{le32(image, r + 2)} + image[r + 1]) * blockSize;
    RawEntry e{dosName(id), (flags & 2) != 0, le32(image, r + 10), {{data, le32(image, r + 10)}}};
    if (open) {
      open->pieces.push_back(e.pieces[0]);
      open->size += e.size;
      if (flags & 0x80) continue;
      e = std::move(*open);
      open.reset();
    } else if (flags & 0x80) {
      open = std::move(e);
      continue;
    }
    if (nameLength == 1 && static_cast<std::uint8_t>(id[0]) <= 1) continue;
    if ((flags & 4) || e.name.empty() || !seen.insert(e.name).second) continue;
    out.push_back(std::move(e));
  }
  return out;
}

struct RawVolume {
  const Bytes& image;
  std::uint32_t blockSize;
  std::uint64_t rootAt, rootLength;

  // The directory at `path` (DOS names), walked from the root.
  std::optional<std::vector<RawEntry>> directory(const std::vector<std::string>& path) const {
    auto entries = rawDirectory(image, rootAt, rootLength, blockSize);
    for (const std::string& folder : path) {
      if (!entries) return std::nullopt;
      const auto found =
          std::find_if(entries->begin(), entries->end(), [&](const RawEntry& e) { return e.name == folder; });
      if (found == entries->end() || !found->directory) return std::nullopt;
      entries = rawDirectory(image, found->pieces[0].first, found->pieces[0].second, blockSize);
    }
    return entries;
  }
};

// ---- The reader, walked and checked. ----

std::size_t filesRead = 0;

void walk(qv::iso::Volume& volume, const RawVolume& raw, std::vector<std::string>& path) {
  std::vector<qv::iso::Entry> entries;
  if (volume.list(path, entries) != qv::iso::Status::ok) return;
  const auto theirs = raw.directory(path);
  FUZZ_CHECK(theirs.has_value(), "a directory the reader lists cannot be walked by its records");
  FUZZ_CHECK(theirs->size() == entries.size(), "%zu entries listed, %zu recorded", entries.size(), theirs->size());
  for (std::size_t i = 0; i < entries.size() && i < kMaxEntries; ++i) {
    const qv::iso::Entry& entry = entries[i];
    const RawEntry& recorded = (*theirs)[i];
    FUZZ_CHECK(entry.name == recorded.name && entry.directory == recorded.directory && entry.size == recorded.size,
               "%s is listed as %s", recorded.name.c_str(), entry.name.c_str());
    qv::iso::Entry found;
    const qv::iso::Status status = volume.find(path, entry.name, found);
    FUZZ_CHECK(status == qv::iso::Status::ok && found.identifier == entry.identifier, "%s is listed but not found: %s",
               entry.name.c_str(), std::string(qv::iso::statusText(status)).c_str());
    if (entry.directory) {
      if (path.size() < kMaxDepth) {
        path.push_back(entry.name);
        walk(volume, raw, path);
        path.pop_back();
      }
      continue;
    }
    Bytes got;
    const qv::iso::Status read = volume.readFile(entry, [&](std::span<const std::uint8_t> chunk) {
      got.insert(got.end(), chunk.begin(), chunk.end());
      return true;
    });
    if (read != qv::iso::Status::ok) {
      FUZZ_CHECK(got.empty(), "%s: %zu bytes given before the read failed", entry.name.c_str(), got.size());
      continue;
    }
    ++filesRead;
    Bytes expected;
    for (const auto& [offset, length] : recorded.pieces) {
      FUZZ_CHECK(offset <= raw.image.size() && length <= raw.image.size() - offset,
                 "%s is read whole but lies outside the image", entry.name.c_str());
      expected.insert(expected.end(), raw.image.begin() + static_cast<std::ptrdiff_t>(offset),
                      raw.image.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    FUZZ_CHECK(got == expected, "%s: %zu bytes read are not the %zu of its extents", entry.name.c_str(), got.size(),
               expected.size());
  }
}

// Opens and walks `image`; the number of files read whole, or -1 when it
// would not open.
long check(const Bytes& image) {
  qv::iso::MemorySource source(image);
  qv::iso::Volume::Opened opened = qv::iso::Volume::open(source);
  if (opened.status != qv::iso::Status::ok) return -1;
  FUZZ_CHECK(opened.volume.has_value(), "opened without a volume");
  FUZZ_CHECK(qv::iso::isIso9660(source), "opened, but not recognised as ISO 9660");
  qv::iso::Volume& volume = *opened.volume;
  // The primary volume descriptor: the first of type 1 from sector 16 on.
  std::size_t descriptor = 16 * 2048;
  while (image[descriptor] != 1) descriptor += 2048;
  const std::size_t root = descriptor + 156;
  const RawVolume raw{image, volume.blockSize(),
                      (std::uint64_t{le32(image, root + 2)} + image[root + 1]) * volume.blockSize(),
                      le32(image, root + 10)};
  filesRead = 0;
  std::vector<std::string> path;
  walk(volume, raw, path);
  return static_cast<long>(filesRead);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Bytes sound = [] {
    Bytes image = soundImage();
    // 2 files at the root, 1 in SUB, 1 in SUB\DEEP, 60 in MANY.
    FUZZ_CHECK(check(image) == 64, "the sound image does not read whole");
    return image;
  }();
  Bytes image;
  if (size > kOverlayLimit) {
    image.assign(data, data + size);
  } else {
    image = sound;
    std::copy(data, data + size, image.begin() + kOverlayAt);
  }
  const qv::test::AllocationLimit limit(8 * image.size() + 256 * 1024);
  try {
    check(image);
  } catch (const std::bad_alloc&) {
    FUZZ_CHECK(false, "an allocation of %zu bytes for an image of %zu", limit.largest(), image.size());
  }
  return 0;
}
