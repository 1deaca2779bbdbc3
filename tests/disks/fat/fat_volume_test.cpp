// The reader against mtools: images that mformat, mcopy, mmd, mattrib, mlabel
// and mdel made, read back and compared with mdir's listing, mattrib's
// attributes and mtype's bytes.
#include "disks/fat/fat_volume.h"

#include <cstdio>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "disks/fat/fat_time.h"
#include "tests/disks/fat/fat_mtools_compare.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/temp_drive.h"

namespace qv::fat {
namespace {

using test::Bytes;
using test::mtools;
using test::quoted;
using namespace test_mtools;

struct FormatCase {
  const char* format;
  std::size_t bigSize;
};

class MtoolsImages : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MtoolsImages, ReadBackAsMtoolsReadsThem) {
  const FormatCase c = GetParam();
  test::TempFolder tmp;
  const std::string image = (tmp / "disk.img").string();
  mtools("mformat -C -f " + std::string(c.format) + " -N 1A2B3C4D -i " + quoted(image) + " ::");
  fillWithMtools(tmp, image, c.bigSize);

  const Bytes bytes = test::readBytes(image);
  test::CheckedSource source(bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Volume& volume = *opened.volume;
  EXPECT_TRUE(volume.isFat12());
  EXPECT_TRUE(volume.hasParameterBlock());
  EXPECT_EQ(volume.label(), "QV_DISK_1");
  EXPECT_EQ(volume.serial(), 0x1A2B3C4Du);
  EXPECT_EQ(volume.freeBytes(), mdirFreeBytes(image));
  EXPECT_EQ(compareWithMtools(volume, image), 12);
}

INSTANTIATE_TEST_SUITE_P(Formats, MtoolsImages,
                         ::testing::Values(FormatCase{"160", 100000}, FormatCase{"180", 120000},
                                           FormatCase{"320", 200000}, FormatCase{"360", 300000},
                                           FormatCase{"720", 600000}, FormatCase{"1200", 1000000},
                                           FormatCase{"1440", 1400000}, FormatCase{"2880", 2800000}),
                         [](const auto& info) { return std::string("k") + info.param.format; });

// The single- and double-sided diskettes of the first DOS carried no
// parameter block: the media byte and the size tell the format.
class WithoutParameterBlock : public ::testing::TestWithParam<const char*> {};

TEST_P(WithoutParameterBlock, MediaByteAndSizeGiveTheFormat) {
  test::TempFolder tmp;
  const std::string image = (tmp / "disk.img").string();
  mtools("mformat -C -f " + std::string(GetParam()) + " -i " + quoted(image) + " ::");
  fillWithMtools(tmp, image, 50000);
  const std::vector<Listed> before = mdirListing(image, {});
  const std::uint64_t freeBefore = mdirFreeBytes(image);

  Bytes bytes = test::readBytes(image);
  std::fill(bytes.begin() + 3, bytes.begin() + 0x3E, 0);
  test::CheckedSource source(bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Volume& volume = *opened.volume;
  EXPECT_FALSE(volume.hasParameterBlock());
  EXPECT_EQ(volume.label(), "QV_DISK_1");  // from the root directory
  EXPECT_EQ(volume.serial(), std::nullopt);
  EXPECT_EQ(volume.freeBytes(), freeBefore);
  std::vector<Entry> entries;
  ASSERT_EQ(volume.list({}, entries), Status::ok);
  std::vector<Listed> ours;
  for (const Entry& e : entries) ours.push_back(listedOf(e));
  EXPECT_EQ(ours, before);
  Status status;
  const std::vector<std::string> deep{"SUB", "DEEP"};
  EXPECT_EQ(readWhole(volume, deep, "LAST.TXT", status), test::patterned(5, 13));
  EXPECT_EQ(status, Status::ok);
}

INSTANTIATE_TEST_SUITE_P(EarlyDiskettes, WithoutParameterBlock, ::testing::Values("160", "180", "320", "360"),
                         [](const auto& info) { return std::string("k") + info.param; });

TEST(FatVolume, ReadsAHardDiskImageWithoutPartitionsAsFat16) {
  test::TempFolder tmp;
  const std::string image = (tmp / "hd.img").string();
  mtools("mformat -C -t 64 -h 16 -s 32 -v HARDDISK -i " + quoted(image) + " ::");
  fillWithMtools(tmp, image, 3000000);
  const Bytes bytes = test::readBytes(image);
  test::CheckedSource source(bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  EXPECT_FALSE(opened.volume->isFat12());
  EXPECT_EQ(opened.volume->label(), "QV_DISK_1");
  EXPECT_EQ(opened.volume->freeBytes(), mdirFreeBytes(image));
  EXPECT_EQ(compareWithMtools(*opened.volume, image), 12);
}

TEST(FatVolume, LookupsNameWhatIsMissingOrOfTheWrongKind) {
  test::TempFolder tmp;
  const std::string image = (tmp / "disk.img").string();
  mtools("mformat -C -f 720 -i " + quoted(image) + " ::");
  fillWithMtools(tmp, image, 1000);
  const Bytes bytes = test::readBytes(image);
  test::CheckedSource source(bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Volume& v = *opened.volume;
  Entry e;
  const std::vector<std::string> root, sub{"SUB"}, missing{"NOPE"}, throughFile{"ONE.BIN"}, lower{"sub", "deep"};
  EXPECT_EQ(v.find(root, "F2.BIN", e), Status::notFound);    // deleted
  EXPECT_EQ(v.find(root, "QV_DISK_", e), Status::notFound);  // the label is no file
  EXPECT_EQ(v.find(root, "LONGFI~1.TXT", e), Status::ok);
  EXPECT_EQ(v.find(root, "LongFileName.txt", e), Status::notFound);  // long names are not DOS's
  EXPECT_EQ(v.find(sub, ".", e), Status::notFound);
  EXPECT_EQ(v.find(missing, "X", e), Status::pathNotFound);
  EXPECT_EQ(v.find(throughFile, "X", e), Status::notDirectory);
  EXPECT_EQ(v.find(lower, "last.txt", e), Status::ok);  // a to z fold to upper case
  EXPECT_EQ(e.size, 5u);
  Status status;
  readWhole(v, root, "SUB", status);
  EXPECT_EQ(status, Status::isDirectory);

  int calls = 0;
  EXPECT_EQ(v.readFile(root, "BIG.DAT", [&](std::span<const std::uint8_t>) { return ++calls < 1; }), Status::stopped);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qv::fat
