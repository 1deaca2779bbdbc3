// The FAT reader on arbitrary disk images: the volume is opened, and every
// directory it leads to is listed and every file read, a few levels deep.
// An input of more than 16 KB is a whole image; a shorter one is laid over
// the start of a sound 160 KB diskette of our writer's (boot sector, FATs,
// root directory, the first clusters), so that most inputs are nearly
// sound volumes with damage where the fuzzer puts it.
// A file read whole gives exactly its size in bytes, one that cannot be read
// whole gives none, and every listed entry is found again under its listed
// name.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kOverlayLimit = 16 * 1024;
constexpr std::size_t kMaxDepth = 4;
constexpr std::size_t kMaxEntries = 64;  // looked at per directory

std::vector<std::uint8_t> soundDiskette() {
  qv::fat::ImageSpec spec;
  spec.format = qv::fat::DisketteFormat::k160;
  spec.label = "FUZZ";
  spec.serial = 0x12345678;
  spec.files.push_back(qv::fat::imageFileOf({}, "README.TXT", std::vector<std::uint8_t>(700, 'r')));
  spec.files.push_back(qv::fat::imageFileOf({}, "EMPTY", {}));
  spec.files.push_back(qv::fat::imageFileOf({"SUB"}, "INNER.DAT", std::vector<std::uint8_t>(1500, 'i')));
  spec.files.push_back(qv::fat::imageFileOf({"SUB", "DEEP"}, "X", std::vector<std::uint8_t>(10, 'x')));
  return qv::fat::buildImage(spec).bytes;
}

void walk(qv::fat::Volume& volume, std::vector<std::string>& path) {
  std::vector<qv::fat::Entry> entries;
  if (volume.list(path, entries) != qv::fat::Status::ok) return;
  std::size_t looked = 0;
  for (const qv::fat::Entry& entry : entries) {
    if (++looked > kMaxEntries) break;
    qv::fat::Entry found;
    qv::fat::Status status = volume.find(path, entry.name, found);
    FUZZ_CHECK(status == qv::fat::Status::ok && found.firstCluster == entry.firstCluster,
               "%s is listed but not found: %s", entry.name.c_str(), std::string(qv::fat::statusText(status)).c_str());
    if (entry.isDirectory()) {
      if (path.size() < kMaxDepth) {
        path.push_back(entry.name);
        walk(volume, path);
        path.pop_back();
      }
      continue;
    }
    std::uint64_t bytes = 0;
    status = volume.readFile(entry, [&](std::span<const std::uint8_t> chunk) {
      bytes += chunk.size();
      return true;
    });
    if (status == qv::fat::Status::ok) {
      FUZZ_CHECK(bytes == entry.size, "%s: %llu bytes read of %u", entry.name.c_str(),
                 static_cast<unsigned long long>(bytes), entry.size);
    } else {
      FUZZ_CHECK(bytes == 0, "%s: %llu bytes given before the read failed", entry.name.c_str(),
                 static_cast<unsigned long long>(bytes));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> sound = soundDiskette();
  std::vector<std::uint8_t> image;
  if (size > kOverlayLimit) {
    image.assign(data, data + size);
  } else {
    image = sound;
    std::copy(data, data + size, image.begin());
  }
  qv::fat::MemorySource source(image);
  qv::fat::Volume::Opened opened = qv::fat::Volume::open(source);
  if (opened.status != qv::fat::Status::ok) return 0;
  FUZZ_CHECK(opened.volume.has_value(), "opened without a volume");
  qv::fat::Volume& volume = *opened.volume;
  FUZZ_CHECK(volume.freeBytes() <= volume.totalDataBytes(), "more free bytes than the volume holds");
  (void)volume.label();
  std::vector<std::string> path;
  walk(volume, path);
  return 0;
}
