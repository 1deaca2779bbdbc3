// The partition reader on hard-disk images: an input of more than 16 KB is
// a whole image; a shorter one is laid over the start of a sound one of our
// own (a partition table with a DOS partition of a 160 KB volume at sector
// 2 and another system's behind it), so that most inputs are tables with
// the fuzzer's entries in front of a real volume.
// Held against what the table says, read here by code of its own: a volume
// is found exactly when the table is sound and holds a DOS partition (then
// it is the first one, at the entry's sectors), or the first sector is a
// volume of its own; every refusal is true of the table; and the volume
// found reads nothing outside its partition, and lists and reads as the
// FAT oracle walks it, within a few times the image's size of memory.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disks/fat/fat_geometry.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_partition.h"
#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"
#include "tests/fuzz/fat_oracle.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kOverlayLimit = 16 * 1024;
constexpr std::uint32_t kSector = 512;

std::uint32_t u32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

std::vector<std::uint8_t> soundDisk() {
  qv::fat::ImageSpec spec;
  spec.format = qv::fat::DisketteFormat::k160;
  spec.label = "FUZZ";
  spec.files.push_back(qv::fat::imageFileOf({}, "README.TXT", std::vector<std::uint8_t>(700, 'r')));
  spec.files.push_back(qv::fat::imageFileOf({"SUB"}, "INNER.DAT", std::vector<std::uint8_t>(1500, 'i')));
  const std::vector<std::uint8_t> volume = qv::fat::buildImage(spec).bytes;
  const std::uint32_t sectors = static_cast<std::uint32_t>(volume.size() / kSector);
  std::vector<std::uint8_t> disk((2 + sectors + 8) * kSector, 0);
  std::copy(volume.begin(), volume.end(), disk.begin() + 2 * kSector);
  const auto entry = [&](int i, std::uint8_t type, std::uint32_t first, std::uint32_t count) {
    std::uint8_t* e = disk.data() + 0x1BE + 16 * i;
    e[4] = type;
    for (int b = 0; b < 4; ++b) e[8 + b] = static_cast<std::uint8_t>(first >> (8 * b));
    for (int b = 0; b < 4; ++b) e[12 + b] = static_cast<std::uint8_t>(count >> (8 * b));
  };
  entry(0, 0x06, 2, sectors);
  entry(1, 0x83, 2 + sectors, 8);
  disk[510] = 0x55, disk[511] = 0xAA;
  return disk;
}

struct Raw {
  std::uint8_t boot, type;
  std::uint64_t first, count;
  bool used() const { return type != 0; }
};

bool dos(std::uint8_t t) { return t == 0x01 || t == 0x04 || t == 0x06 || t == 0x0E; }
bool fat32(std::uint8_t t) { return t == 0x0B || t == 0x0C; }
bool extended(std::uint8_t t) { return t == 0x05 || t == 0x0F || t == 0x85; }

// Fails the run on any read outside the partition.
class PartitionSource final : public qv::fat::ByteSource {
 public:
  PartitionSource(std::span<const std::uint8_t> image, std::uint64_t from, std::uint64_t to)
      : image_(image), from_(from), to_(to) {}
  std::uint64_t size() const override { return image_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    FUZZ_CHECK(offset >= from_ && offset <= to_ && out.size() <= to_ - offset,
               "a read of %zu bytes at %llu outside the partition", out.size(),
               static_cast<unsigned long long>(offset));
    std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

 private:
  std::span<const std::uint8_t> image_;
  std::uint64_t from_, to_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = soundDisk();
  std::vector<std::uint8_t> image;
  if (size > kOverlayLimit) {
    image.assign(data, data + size);
  } else {
    image = base;
    std::copy(data, data + size, image.begin());
  }
  qv::fuzz::withinMemoryOf(image.size(), [&] {
    qv::fat::MemorySource source(image);
    const qv::fat::ImageLayout layout = qv::fat::findVolume(source);
    FUZZ_CHECK(!qv::fat::layoutText(layout).empty(), "a layout without words");
    using qv::fat::LayoutProblem;
    using qv::fat::Status;

    // What the first sector says, read here.
    const bool bootSector = image.size() >= kSector && qv::fat::geometryFromBootSector(std::span(image).first(kSector));
    const bool fatHead = image.size() >= kSector + 3 && (image[kSector] == 0xF0 || image[kSector] >= 0xF8) &&
                         image[kSector + 1] == 0xFF && image[kSector + 2] == 0xFF;
    bool table = image.size() >= 2 * kSector && image[510] == 0x55 && image[511] == 0xAA;
    std::vector<Raw> raw;
    for (int i = 0; table && i < 4; ++i) {
      const std::uint8_t* e = image.data() + 0x1BE + 16 * i;
      raw.push_back({e[0], e[4], u32(e + 8), u32(e + 12)});
      if (e[0] != 0 && e[0] != 0x80) table = false;
    }
    bool soundTable = true;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (!raw[i].used()) continue;
      if (raw[i].count == 0 || raw[i].first == 0) soundTable = false;
      for (std::size_t j = 0; j < raw.size(); ++j) {
        if (i == j || !raw[j].used()) continue;
        const bool apart = raw[i].first + raw[i].count <= raw[j].first || raw[j].first + raw[j].count <= raw[i].first;
        if (!apart) soundTable = false;
      }
    }
    std::optional<std::size_t> firstDos;
    for (std::size_t i = 0; i < raw.size() && !firstDos; ++i)
      if (dos(raw[i].type)) firstDos = i;
    const bool wholeImage = image.size() >= kSector && (image.size() < 2 * kSector || bootSector || fatHead);

    if (wholeImage) {
      FUZZ_CHECK(layout.status == Status::ok && !layout.partitioned() && layout.extent.offset == 0,
                 "a volume of its own is not taken whole: %s", qv::fat::layoutText(layout).c_str());
    } else if (!table) {
      FUZZ_CHECK(layout.status == Status::notFat && layout.problem == LayoutProblem::none,
                 "no volume and no table, yet: %s", qv::fat::layoutText(layout).c_str());
    } else if (!soundTable) {
      FUZZ_CHECK(layout.status == Status::damaged, "a table that lies is taken as: %s",
                 qv::fat::layoutText(layout).c_str());
    } else if (firstDos) {
      const Raw& chosen = raw[*firstDos];
      if (chosen.first * kSector + kSector > image.size()) {
        FUZZ_CHECK(layout.status == Status::damaged && layout.problem == LayoutProblem::startsPastImage,
                   "a partition past the image is taken as: %s", qv::fat::layoutText(layout).c_str());
      } else {
        FUZZ_CHECK(layout.status == Status::ok && layout.partition == static_cast<int>(*firstDos) &&
                       layout.extent.offset == chosen.first * kSector && layout.extent.length == chosen.count * kSector,
                   "the first DOS partition, entry %zu, is not the one found: %s", *firstDos + 1,
                   qv::fat::layoutText(layout).c_str());
      }
    } else {
      const bool anyUsed = std::any_of(raw.begin(), raw.end(), [](const Raw& r) { return r.used(); });
      const bool anyFat32 = std::any_of(raw.begin(), raw.end(), [](const Raw& r) { return fat32(r.type); });
      const bool allExtended =
          std::all_of(raw.begin(), raw.end(), [](const Raw& r) { return !r.used() || extended(r.type); });
      const LayoutProblem expected = !anyUsed      ? LayoutProblem::noPartition
                                     : anyFat32    ? LayoutProblem::fat32Only
                                     : allExtended ? LayoutProblem::extendedOnly
                                                   : LayoutProblem::noDosPartition;
      FUZZ_CHECK(layout.status == Status::notFat && layout.problem == expected,
                 "a table without a DOS partition is taken as: %s", qv::fat::layoutText(layout).c_str());
    }
    if (layout.status != Status::ok) return;

    // The volume found, read through a source that allows only its partition.
    const std::uint64_t from = std::min<std::uint64_t>(layout.extent.offset, image.size());
    const std::uint64_t to = from + std::min<std::uint64_t>(layout.extent.length, image.size() - from);
    PartitionSource partition(image, from, to);
    qv::fat::Volume::Opened opened = qv::fat::Volume::open(partition, layout.extent);
    if (opened.status != Status::ok) return;
    FUZZ_CHECK(opened.volume.has_value(), "opened without a volume");
    FUZZ_CHECK(opened.volume->extent().offset == from && opened.volume->extent().length == to - from,
               "the volume lies elsewhere than its partition");
    qv::fuzz::checkVolume(*opened.volume, std::span<const std::uint8_t>(image).subspan(from, to - from));
  });
  return 0;
}
