// The FAT reader over arbitrary images in memory. An input of more than
// 16 KB is a whole image; a shorter one is laid over the start of a sound
// 160 KB diskette (boot sector, FATs, root directory and the first
// clusters), so that most inputs are nearly sound volumes with damage where
// the fuzzer puts it. Every directory is walked (to a bounded depth) and
// every file read; a file read as whole must deliver exactly its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "services/fat/fat_image_writer.h"
#include "services/fat/fat_volume.h"

namespace {

using qv::fat::Entry;
using qv::fat::Status;
using qv::fat::Volume;

constexpr std::size_t kOverlayLimit = 16 * 1024;
constexpr int kDepth = 6;

std::vector<std::uint8_t> baseImage() {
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

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void walk(Volume& volume, std::vector<std::string>& path) {
  std::vector<Entry> entries;
  if (volume.list(path, entries) != Status::ok) return;
  for (const Entry& e : entries) {
    if (e.isDirectory()) {
      if (path.size() < kDepth) {
        path.push_back(e.name);
        walk(volume, path);
        path.pop_back();
      }
      continue;
    }
    std::uint64_t delivered = 0;
    const Status status = volume.readFile(e, [&](std::span<const std::uint8_t> chunk) {
      delivered += chunk.size();
      return true;
    });
    if (status == Status::ok && delivered != e.size) std::abort();
    if (status != Status::ok && delivered != 0) std::abort();
    // Every listed entry is found under its listed name, in any case.
    Entry found;
    if (volume.find(path, upper(e.name), found) != Status::ok || found.firstCluster != e.firstCluster) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = baseImage();
  std::vector<std::uint8_t> image;
  if (size > kOverlayLimit) {
    image.assign(data, data + size);
  } else {
    image = base;
    std::copy(data, data + size, image.begin());
  }
  qv::fat::MemorySource source(image);
  Volume::Opened opened = Volume::open(source);
  if (opened.status != Status::ok) return 0;
  Volume& volume = *opened.volume;
  if (volume.freeBytes() > volume.totalDataBytes()) std::abort();
  std::vector<std::string> path;
  walk(volume, path);
  return 0;
}
