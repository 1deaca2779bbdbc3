// Hard-disk images as emulator users make them: a partition table from
// sfdisk, a FAT16 (or FAT12) volume from mkfs.fat at the partition's offset,
// files from mtools through image@@offset; read back through the partition
// table and compared with mdir and mtype. Images of up to 2 GB are sparse
// files, read where they lie.
#include <gtest/gtest.h>

#include "disks/fat/fat_partition.h"
#include "tests/disks/fat/fat_mtools_compare.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/temp_drive.h"

namespace qv::fat {
namespace {

using test::mtools;
using test::quoted;
using namespace test_mtools;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct HardDisk {
  const char* what;
  std::uint64_t partitionMiB;  // 0: a bare volume, the whole image, no table
  const char* table;           // sfdisk's lines after "label: dos"; the DOS partition starts at `start`
  std::uint32_t start;         // in sectors
  const char* mkfs;            // mkfs.fat's options
  std::uint32_t clusterBytes;
  bool fat12 = false;
  int partition = 0;
};

std::ostream& operator<<(std::ostream& out, const HardDisk& d) { return out << d.what; }

class HardDiskImages : public ::testing::TestWithParam<HardDisk> {};

TEST_P(HardDiskImages, ReadBackAsMtoolsReadsThem) {
  const HardDisk& d = GetParam();
  test::TempFolder tmp;
  const std::string image = (tmp / "hd.img").string();
  const std::uint64_t volumeBytes = (d.partitionMiB ? d.partitionMiB : 64) * kMiB;
  const std::uint64_t offset = std::uint64_t{d.start} * 512;
  std::filesystem::resize_file(tmp.file("hd.img", ""), offset + volumeBytes + kMiB);
  if (d.partitionMiB) {
    ASSERT_EQ(test::run("printf 'label: dos\\n" + std::string(d.table) + "\\n' | sfdisk -q " + quoted(image)).status,
              0);
  }
  mtools("mkfs.fat " + std::string(d.mkfs) + " -n HARDDISK --offset " + std::to_string(d.start) + " " + quoted(image) +
         " " + std::to_string(volumeBytes / 1024));
  const std::string dos = image + "@@" + std::to_string(offset);
  fillWithMtools(tmp, dos, 3000000);

  test::CheckedFileSource source(image);
  const ImageLayout layout = findVolume(source);
  ASSERT_EQ(layout.status, Status::ok) << layoutText(layout);
  EXPECT_EQ(layout.partitioned(), d.partitionMiB != 0);
  if (d.partitionMiB) {
    EXPECT_EQ(layout.partition, d.partition);
  }
  EXPECT_EQ(layout.extent.offset, offset);
  source.allowOnly(offset, volumeBytes);
  Volume::Opened opened = Volume::open(source, layout.extent);
  ASSERT_EQ(opened.status, Status::ok);
  Volume& volume = *opened.volume;
  EXPECT_EQ(volume.isFat12(), d.fat12);
  EXPECT_EQ(volume.geometry().clusterBytes(), d.clusterBytes);
  EXPECT_EQ(volume.label(), "QV_DISK_1");
  EXPECT_EQ(volume.freeBytes(), mdirFreeBytes(dos));
  EXPECT_EQ(compareWithMtools(volume, dos), 12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HardDiskImages,
    ::testing::Values(
        HardDisk{"FAT16_type_04_of_16_MiB_2_KB_clusters", 16, "start=2048, size=16MiB, type=4", 2048, "-F 16 -s 4",
                 2048},
        HardDisk{"FAT16_type_06_of_128_MiB_4_KB_clusters", 128, "start=2048, size=128MiB, type=6", 2048, "-F 16 -s 8",
                 4096},
        HardDisk{"FAT16_type_0E_of_512_MiB_8_KB_clusters", 512, "start=2048, size=512MiB, type=e", 2048, "-F 16 -s 16",
                 8192},
        HardDisk{"FAT16_of_2_GB_32_KB_clusters", 2047, "start=2048, size=2047MiB, type=6", 2048, "-F 16 -s 64", 32768},
        HardDisk{"FAT16_of_64_KB_clusters", 256, "start=2048, size=256MiB, type=6", 2048, "-F 16 -s 128", 65536},
        HardDisk{"FAT12_type_01_at_sector_63", 8, "start=63, size=8MiB, type=1", 63, "-F 12 -s 8", 4096, true},
        HardDisk{"FAT16_second_after_another_system", 32,
                 "start=2048, size=1MiB, type=83\\nstart=4096, size=32MiB, type=6", 4096, "-F 16 -s 4", 2048, false, 1},
        HardDisk{"FAT16_without_partitions", 0, "", 0, "-F 16 -s 4", 2048}),
    [](const auto& info) { return std::string(info.param.what); });

// A FAT32 partition, as sfdisk and mkfs.fat make it, is refused and named;
// so is a disk whose only partition is an extended one.
TEST(HardDiskImages, WithoutADosPartitionSayWhy) {
  test::TempFolder tmp;
  const std::string image = (tmp / "hd.img").string();
  std::filesystem::resize_file(tmp.file("hd.img", ""), 80 * kMiB);
  ASSERT_EQ(test::run("printf 'label: dos\\nstart=2048, type=c\\n' | sfdisk -q " + quoted(image)).status, 0);
  mtools("mkfs.fat -F 32 --offset 2048 " + quoted(image) + " " + std::to_string(78 * 1024));
  test::CheckedFileSource fat32(image);
  ImageLayout layout = findVolume(fat32);
  EXPECT_EQ(layout.status, Status::notFat);
  EXPECT_EQ(layout.problem, LayoutProblem::fat32Only);
  EXPECT_EQ(layoutText(layout), "a FAT32 partition (type 0C), which DOS does not read");

  ASSERT_EQ(test::run("printf 'label: dos\\nstart=2048, type=5\\n' | sfdisk -q " + quoted(image)).status, 0);
  test::CheckedFileSource extended(image);
  layout = findVolume(extended);
  EXPECT_EQ(layout.status, Status::notFat);
  EXPECT_EQ(layout.problem, LayoutProblem::extendedOnly);
}

}  // namespace
}  // namespace qv::fat
