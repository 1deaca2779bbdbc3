// The reader against mtools: images that mformat, mcopy, mmd, mattrib, mlabel
// and mdel made, read back and compared with mdir's listing, mattrib's
// attributes and mcopy's bytes.
#include "disks/fat/fat_volume.h"

#include <cstdio>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "disks/fat/fat_time.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/temp_drive.h"

namespace qv::fat {
namespace {

using test::Bytes;
using test::mtools;
using test::quoted;

struct Listed {
  std::string name;
  bool directory = false;
  std::uint32_t size = 0;
  std::string date, time;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.name << (l.directory ? " <DIR>" : " " + std::to_string(l.size)) << " " << l.date << " " << l.time;
}

std::string dosPathOf(const std::vector<std::string>& dir, const std::string& name = "") {
  std::string path = "::/";
  for (const auto& d : dir) path += d + "/";
  return path + name;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// mdir -a's entries of one directory, "." and ".." left out.
std::vector<Listed> mdirListing(const std::string& image, const std::vector<std::string>& dir) {
  std::istringstream lines(mtools("mdir -a -i " + quoted(image) + " " + quoted(dosPathOf(dir))));
  std::vector<Listed> listed;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Directory for", 0) == 0) {
      inside = true;
      continue;
    }
    if (!inside || line.size() < 12 || line[0] == ' ') continue;
    Listed l;
    const std::string base = trimmed(line.substr(0, 8));
    const std::string ext = trimmed(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    l.name = ext.empty() ? base : base + "." + ext;
    std::istringstream rest(line.substr(12));
    std::string sizeOrDir;
    rest >> sizeOrDir >> l.date >> l.time;
    l.directory = sizeOrDir == "<DIR>";
    if (!l.directory) l.size = static_cast<std::uint32_t>(std::stoul(sizeOrDir));
    listed.push_back(l);
  }
  return listed;
}

std::uint64_t mdirFreeBytes(const std::string& image) {
  const std::string out = mtools("mdir -a -i " + quoted(image) + " ::/");
  const auto at = out.find(" bytes free");
  const auto lineStart = out.rfind('\n', at) + 1;
  std::string digits;
  for (char c : out.substr(lineStart, at - lineStart))
    if (c >= '0' && c <= '9') digits += c;
  return std::stoull(digits);
}

Listed listedOf(const Entry& e) {
  const CivilTime t = civilTimeOf({e.date, e.time});
  char date[16], time[8];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
  std::snprintf(time, sizeof time, "%d:%02d", t.hour, t.minute);
  return {e.name, e.isDirectory(), e.size, date, time};
}

Bytes readWhole(Volume& volume, const std::vector<std::string>& dir, const std::string& name, Status& status) {
  Bytes bytes;
  status = volume.readFile(dir, name, [&](std::span<const std::uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  });
  return bytes;
}

// Walks every directory of the volume and compares it, its files' bytes
// and attributes with what mtools reads from `image`; returns the number of
// files compared.
int compareWithMtools(Volume& volume, const std::string& image, const std::vector<std::string>& dir = {}) {
  std::vector<Entry> entries;
  EXPECT_EQ(volume.list(dir, entries), Status::ok) << dosPathOf(dir);
  std::vector<Listed> ours;
  for (const Entry& e : entries) ours.push_back(listedOf(e));
  EXPECT_EQ(ours, mdirListing(image, dir)) << dosPathOf(dir);
  int files = 0;
  for (const Entry& e : entries) {
    if (e.isDirectory()) {
      std::vector<std::string> sub = dir;
      sub.push_back(e.name);
      files += compareWithMtools(volume, image, sub);
      continue;
    }
    Status status;
    const Bytes bytes = readWhole(volume, dir, e.name, status);
    EXPECT_EQ(status, Status::ok) << e.name;
    const std::string theirs = mtools("mcopy -i " + quoted(image) + " " + quoted(dosPathOf(dir, e.name)) + " -");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), theirs) << e.name;
    const std::string flags = mtools("mattrib -i " + quoted(image) + " " + quoted(dosPathOf(dir, e.name)));
    const std::string letters = flags.substr(0, flags.find("::"));
    EXPECT_EQ(letters.find('R') != std::string::npos, e.isReadOnly()) << e.name;
    EXPECT_EQ(letters.find('H') != std::string::npos, e.isHidden()) << e.name;
    EXPECT_EQ(letters.find('S') != std::string::npos, e.isSystem()) << e.name;
    ++files;
  }
  return files;
}

// An image with what users' diskettes hold: empty and one-byte files, files
// of whole clusters and many clusters, a fragmented file, a deleted entry, a
// long name, hidden, system and read-only files, folders two deep.
void fillWithMtools(const test::TempFolder& tmp, const std::string& image, std::size_t bigSize) {
  const auto host = [&](const std::string& name, std::size_t size, unsigned seed) {
    const Bytes b = test::patterned(size, seed);
    test::writeBytes(tmp / name, b);
    return quoted((tmp / name).string());
  };
  const std::string i = "-i " + quoted(image) + " ";
  mtools("mcopy " + i + host("empty", 0, 1) + " ::EMPTY.TXT");
  mtools("mcopy " + i + host("one", 1, 2) + " ::ONE.BIN");
  mtools("mcopy " + i + host("kb", 1024, 3) + " ::CLUSTER.BIN");
  mtools("mcopy " + i + host("big", bigSize, 4) + " ::BIG.DAT");
  mtools("mcopy " + i + host("f1", 3000, 5) + " ::F1.BIN");
  mtools("mcopy " + i + host("f2", 3000, 6) + " ::F2.BIN");
  mtools("mcopy " + i + host("f3", 100, 7) + " ::F3.BIN");
  mtools("mdel " + i + "::F2.BIN");
  mtools("mcopy " + i + host("frag", 10000, 8) + " ::FRAG.BIN");
  mtools("mcopy " + i + host("long", 700, 9) + " ::LongFileName.txt");
  mtools("mcopy " + i + host("hidden", 50, 10) + " ::HIDDEN.TXT");
  mtools("mcopy " + i + host("sys", 60, 11) + " ::IO.SYS");
  mtools("mattrib " + i + "+r +h ::HIDDEN.TXT");
  mtools("mattrib " + i + "+s +h +r ::IO.SYS");
  mtools("mattrib " + i + "+r ::ONE.BIN");
  mtools("mmd " + i + "::SUB ::SUB/DEEP");
  mtools("mcopy " + i + host("inner", 3000, 12) + " ::SUB/INNER.DAT");
  mtools("mcopy " + i + host("last", 5, 13) + " ::SUB/DEEP/LAST.TXT");
  mtools("mlabel " + i + "::QV_DISK_1");
}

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
