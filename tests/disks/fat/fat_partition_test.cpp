// Partition tables of hard-disk images, made in memory around a diskette
// volume of our writer's: the first DOS partition is the volume; every
// table that lies, and every disk without a DOS partition, is told as such
// and never read as a sound disk; nothing is read outside the image nor,
// once the partition is chosen, outside the partition.
#include "disks/fat/fat_partition.h"

#include <gtest/gtest.h>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_image_writer.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/allocation_limit.h"

namespace qv::fat {
namespace {

using test::Bytes;

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kVolumeSectors = 320;  // a 160 KB diskette
constexpr std::uint32_t kAt = 63;              // where the old partitioning tools start the first partition

const Bytes& readme() {
  static const Bytes bytes = test::patterned(700, 1);
  return bytes;
}
const Bytes& inner() {
  static const Bytes bytes = test::patterned(30000, 2);
  return bytes;
}

Bytes volumeImage() {
  ImageSpec spec;
  spec.format = DisketteFormat::k160;
  spec.label = "HARD DISK";
  spec.files.push_back(imageFileOf({}, "README.TXT", readme()));
  spec.files.push_back(imageFileOf({"SUB"}, "INNER.DAT", inner()));
  return buildImage(spec).bytes;
}

struct Part {
  std::uint8_t type;
  std::uint32_t first;
  std::uint32_t sectors;
  std::uint8_t boot = 0;
};

// A disk of `sectors` sectors: a master boot record with `parts` (and its
// signature unless told otherwise), and the volume at `kAt`.
Bytes diskImage(const std::vector<Part>& parts, std::size_t sectors = kAt + kVolumeSectors + 100) {
  Bytes disk(sectors * kSector, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t at = 0x1BE + 16 * i;
    disk[at] = parts[i].boot;
    disk[at + 4] = parts[i].type;
    put32(disk, at + 8, parts[i].first);
    put32(disk, at + 12, parts[i].sectors);
  }
  disk[510] = 0x55, disk[511] = 0xAA;
  const Bytes volume = volumeImage();
  for (std::size_t i = 0; i < volume.size() && kAt * kSector + i < disk.size(); ++i)
    disk[kAt * kSector + i] = volume[i];
  return disk;
}

const Part kDos{0x06, kAt, kVolumeSectors};

struct LayoutCase {
  const char* what;
  Bytes image;
  Status status;  // of findVolume
  LayoutProblem problem = LayoutProblem::none;
  std::optional<int> partition = std::nullopt;
  Status open = Status::ok;       // of the volume, when found
  Status readInner = Status::ok;  // SUB\INNER.DAT, when opened
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.what; }

std::vector<LayoutCase> layoutCases() {
  const auto with = [](Bytes image, auto patch) {
    patch(image);
    return image;
  };
  return {
      {"one partition of type 06", diskImage({kDos}), Status::ok, LayoutProblem::none, 0},
      {"one partition of type 01", diskImage({{0x01, kAt, kVolumeSectors}}), Status::ok, LayoutProblem::none, 0},
      {"one partition of type 04", diskImage({{0x04, kAt, kVolumeSectors, 0x80}}), Status::ok, LayoutProblem::none, 0},
      {"one partition of type 0E", diskImage({{0x0E, kAt, kVolumeSectors}}), Status::ok, LayoutProblem::none, 0},
      {"four partitions, the DOS one third",
       diskImage({{0x83, 1, 10}, {0x0C, 20, 40}, kDos, {0x05, kAt + kVolumeSectors, 100}}), Status::ok,
       LayoutProblem::none, 2},
      {"a DOS partition in the fourth entry after unused ones", diskImage({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, kDos}),
       Status::ok, LayoutProblem::none, 3},
      {"a partition that runs past the end of the image", diskImage({kDos}, kAt + 40), Status::ok, LayoutProblem::none,
       0, Status::ok, Status::damaged},
      {"a partition smaller than its volume, another right behind it",
       diskImage({{0x06, kAt, 40}, {0x83, kAt + 40, 200}}), Status::ok, LayoutProblem::none, 0, Status::ok,
       Status::damaged},
      {"a DOS partition over zeros", diskImage({{0x06, kAt + kVolumeSectors, 100}}), Status::ok, LayoutProblem::none, 0,
       Status::notFat},
      {"zero partitions", diskImage({}), Status::notFat, LayoutProblem::noPartition},
      {"an extended partition only", diskImage({{0x05, kAt, kVolumeSectors}}), Status::notFat,
       LayoutProblem::extendedOnly},
      {"FAT32 partitions only", diskImage({{0x0C, kAt, kVolumeSectors}, {0x0B, 1, 10}}), Status::notFat,
       LayoutProblem::fat32Only},
      {"another system's partition only", diskImage({{0x83, kAt, kVolumeSectors}}), Status::notFat,
       LayoutProblem::noDosPartition},
      {"a hidden DOS partition only", diskImage({{0x16, kAt, kVolumeSectors}}), Status::notFat,
       LayoutProblem::noDosPartition},
      {"overlapping partitions", diskImage({kDos, {0x83, kAt + 10, 10}}), Status::damaged, LayoutProblem::overlapping},
      {"partitions that share one sector", diskImage({{0x83, 1, kAt}, kDos}), Status::damaged,
       LayoutProblem::overlapping},
      {"a DOS partition past the end of the image", diskImage({{0x06, 100000, 320}}), Status::damaged,
       LayoutProblem::startsPastImage},
      {"a DOS partition that starts where the image ends", diskImage({{0x06, kAt + kVolumeSectors + 100, 320}}),
       Status::damaged, LayoutProblem::startsPastImage},
      {"a DOS partition at sector 2^32 - 1", diskImage({{0x06, 0xFFFFFFFF, 0xFFFFFFFF}}), Status::damaged,
       LayoutProblem::startsPastImage},
      {"an entry of no sectors", diskImage({{0x06, kAt, 0}}), Status::damaged, LayoutProblem::badEntry},
      {"an entry at sector 0", diskImage({{0x06, 0, kVolumeSectors}}), Status::damaged, LayoutProblem::badEntry},
      {"a boot flag that is neither 0 nor 80", diskImage({{0x06, kAt, kVolumeSectors, 0x81}}), Status::notFat},
      {"no boot signature", with(diskImage({kDos}), [](Bytes& b) { b[511] = 0; }), Status::notFat},
      {"zeros", Bytes(100 * kSector, 0), Status::notFat},
      {"three bytes", Bytes(3, 0xAA), Status::notFat},
      {"a volume without partitions", volumeImage(), Status::ok, LayoutProblem::none, std::nullopt},
      {"an early diskette without a parameter block",
       with(volumeImage(), [](Bytes& b) { std::fill(b.begin() + 3, b.begin() + 0x3E, 0); }), Status::ok,
       LayoutProblem::none, std::nullopt},
  };
}

class PartitionTables : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PartitionTables, LeadToTheFirstDosPartitionOrSayWhyNot) {
  const LayoutCase& c = GetParam();
  test::CheckedSource source(c.image);
  const test::AllocationLimit limit(std::max<std::size_t>(c.image.size(), 1024));
  const ImageLayout layout = findVolume(source);
  EXPECT_EQ(layout.status, c.status);
  EXPECT_EQ(layout.problem, c.problem);
  EXPECT_EQ(layout.partition, c.partition);
  EXPECT_FALSE(layoutText(layout).empty());
  if (layout.status == Status::ok) {
    source.allowOnly(layout.extent.offset, std::min<std::uint64_t>(layout.extent.length, c.image.size()));
    Volume::Opened opened = Volume::open(source, layout.extent);
    ASSERT_EQ(opened.status, c.open);
    if (opened.status == Status::ok) {
      Volume& volume = *opened.volume;
      EXPECT_EQ(volume.label(), "HARD DISK");
      Bytes got;
      const auto into = [&](std::span<const std::uint8_t> chunk) {
        got.insert(got.end(), chunk.begin(), chunk.end());
        return true;
      };
      EXPECT_EQ(volume.readFile({}, "README.TXT", into), Status::ok);
      EXPECT_TRUE(got == readme());
      got.clear();
      const std::vector<std::string> sub{"SUB"};
      EXPECT_EQ(volume.readFile(sub, "INNER.DAT", into), c.readInner);
      EXPECT_TRUE(c.readInner == Status::ok ? got == inner() : got.empty());
    }
  }
  EXPECT_EQ(limit.refused(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PartitionTables, ::testing::ValuesIn(layoutCases()), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(PartitionTables, NameWhatTheyHold) {
  const auto textOf = [](const Bytes& image) {
    MemorySource source(image);
    return layoutText(findVolume(source));
  };
  EXPECT_EQ(textOf(diskImage({{0x83, 1, 10}, kDos})), "partition 2 (type 06)");
  EXPECT_EQ(textOf(diskImage({{0x0C, kAt, kVolumeSectors}})), "a FAT32 partition (type 0C), which DOS does not read");
  EXPECT_EQ(textOf(diskImage({{0x0F, kAt, kVolumeSectors}})), "only an extended partition (type 0F), no primary one");
  EXPECT_EQ(textOf(diskImage({})), "a partition table without partitions");
  EXPECT_EQ(textOf(volumeImage()), "a FAT volume without partitions");
  EXPECT_EQ(textOf(Bytes(4096, 0)), "no FAT volume and no partition table");
}

TEST(PartitionTables, KindsOfPartitionByType) {
  const std::vector<std::pair<std::uint8_t, PartitionKind>> kinds{
      {0x00, PartitionKind::empty},    {0x01, PartitionKind::fat12},    {0x04, PartitionKind::fat16},
      {0x06, PartitionKind::fat16},    {0x0E, PartitionKind::fat16},    {0x0B, PartitionKind::fat32},
      {0x0C, PartitionKind::fat32},    {0x05, PartitionKind::extended}, {0x0F, PartitionKind::extended},
      {0x85, PartitionKind::extended}, {0x07, PartitionKind::other},    {0x11, PartitionKind::other},
      {0x83, PartitionKind::other},    {0xEE, PartitionKind::other},
  };
  for (const auto& [type, kind] : kinds) EXPECT_EQ(partitionKind(type), kind) << int{type};
}

}  // namespace
}  // namespace qv::fat
