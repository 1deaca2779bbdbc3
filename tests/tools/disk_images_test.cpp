// qv-mkdist's image layout: three 1.44 MB diskette images that mtools reads
// back file for file as the folder layout's disks, the same bytes for the
// same tree and date, the capacity of a diskette per image, and the mount
// line for the emulator.
#include "tools/disk_images.h"

#include <regex>

#include "tests/tools/tools_fixture.h"
#include "tools/distribution.h"

namespace qv::test {
namespace {

using tools::DiskLayout;

const std::string kMkdist = QV_MKDIST_BINARY;
const fs::path kSample = fs::path(QV_SOURCE_DIR) / "sample/app";
const std::string kMtools = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null LC_ALL=C";

std::string mtools(const std::string& command, const fs::path& in) {
  std::string out;
  EXPECT_EQ(runProgram({"sh", "-c", kMtools + " " + command}, in, &out), 0) << command << "\n" << out;
  return out;
}

TEST(MkdistImages, MtoolsReadsBackTheDisksOfTheFolderLayout) {
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({kMkdist, kSample.string(), "folders"}, t.path(), &out), 0) << out;
  ASSERT_EQ(runProgram({kMkdist, "--layout", "images", "--mounts-snippet", "dist.conf", kSample.string(), "images"},
                       t.path(), &out, "SOURCE_DATE_EPOCH=1700000000"),
            0)
      << out;
  EXPECT_EQ(namesIn(t / "images"), (std::vector<std::string>{"DISK1.IMG", "DISK2.IMG", "DISK3.IMG"}));
  for (int disk = 1; disk <= 3; ++disk) {
    SCOPED_TRACE(disk);
    const std::string image = "images/DISK" + std::to_string(disk) + ".IMG";
    EXPECT_EQ(fs::file_size(t / image), 1474560u);
    // The same files in the same order as the folder layout writes them.
    const std::vector<std::string> names = namesIn(t / ("folders/DISK" + std::to_string(disk)));
    std::string listed = mtools("mdir -b -i " + image + " ::", t.path());
    std::vector<std::string> onImage;
    for (std::size_t at = 0; (at = listed.find("::/", at)) != std::string::npos; at += 3)
      onImage.push_back(listed.substr(at + 3, listed.find('\n', at) - at - 3));
    std::sort(onImage.begin(), onImage.end());
    EXPECT_EQ(onImage, names);
    fs::create_directories(t / "out");
    for (const std::string& name : names) {
      mtools("mcopy -n -i " + image + " ::" + name + " out/" + name, t.path());
      EXPECT_EQ(readBytes(t / "out" / name), readBytes(t / ("folders/DISK" + std::to_string(disk)) / name)) << name;
    }
    // The label, the fixed serial and the date of SOURCE_DATE_EPOCH
    // (2023-11-14 22:13:20 UTC).
    const std::string dir = mtools("mdir -i " + image + " ::", t.path());
    EXPECT_NE(dir.find("Volume in drive : is QV DISK " + std::to_string(disk)), std::string::npos) << dir;
    EXPECT_NE(dir.find("Volume Serial Number is 5156-000" + std::to_string(disk)), std::string::npos) << dir;
    EXPECT_NE(dir.find("2023-11-14  22:13"), std::string::npos) << dir;
  }
  EXPECT_EQ(readText(t / "dist.conf"), tools::mountsSnippet({{1, {}}, {2, {}}, {3, {}}}));
  EXPECT_NE(readText(t / "dist.conf").find("\n[autoexec]\nimgmount a DISK1.IMG DISK2.IMG DISK3.IMG -t floppy\n"),
            std::string::npos);
}

// One tree, one date: the same images, byte for byte, whatever the files'
// own times; without SOURCE_DATE_EPOCH the tree's newest file dates them.
TEST(MkdistImages, SameTreeAndDateGiveTheSameImages) {
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({kMkdist, "--layout", "images", kSample.string(), "one"}, t.path(), &out,
                       "SOURCE_DATE_EPOCH=1700000000"),
            0)
      << out;
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  fs::last_write_time(t / "tree/QV_READ.ME", fs::file_time_type::clock::now() - std::chrono::hours(1000));
  ASSERT_EQ(runProgram({kMkdist, "--layout", "images", "tree", "two"}, t.path(), &out, "SOURCE_DATE_EPOCH=1700000000"),
            0)
      << out;
  for (const char* image : {"DISK1.IMG", "DISK2.IMG", "DISK3.IMG"})
    EXPECT_EQ(readBytes(t / "one" / image), readBytes(t / "two" / image)) << image;

  // Every file of the copy dated 2001-09-09 01:46:40 UTC, then one later.
  for (const auto& e : fs::recursive_directory_iterator(t / "tree"))
    ASSERT_EQ(runProgram({"touch", "-h", "-d", "@1000000000", e.path().string()}, t.path(), nullptr), 0);
  ASSERT_EQ(runProgram({"touch", "-d", "@1000086400", "tree/QUENVIS2/FOXPRO1.OVL"}, t.path(), nullptr), 0);
  ASSERT_EQ(runProgram({kMkdist, "--layout", "images", "tree", "three"}, t.path(), &out, "TZ=Asia/Tokyo"), 0) << out;
  EXPECT_NE(mtools("mdir -i three/DISK1.IMG ::", t.path()).find("2001-09-10   1:46"), std::string::npos);

  EXPECT_EQ(runProgram({kMkdist, "--layout", "images", "tree", "four"}, t.path(), &out, "SOURCE_DATE_EPOCH=soon"), 1);
  EXPECT_NE(out.find("qv-mkdist: SOURCE_DATE_EPOCH=soon is not a number of seconds since 1970"), std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(t / "four"));
}

// A disk whose files need more whole clusters than a diskette holds is
// refused, and nothing is left; files that fit exactly in clusters do.
TEST(MkdistImages, EachImageHoldsNoMoreThanADiskette) {
  TempFolder t;
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  std::string out;
  ASSERT_EQ(runProgram({kMkdist, "--layout", "images", "--dry-run", "tree", "plan"}, t.path(), &out), 0) << out;
  EXPECT_NE(out.find("plan/DISK2.IMG: 1 file(s), "), std::string::npos) << out;
  // What stays free on an image is whole clusters, fewer than the bytes
  // alone would leave.
  std::smatch disk2;
  ASSERT_TRUE(std::regex_search(out, disk2,
                                std::regex("DISK2.IMG: 1 file\\(s\\), ([0-9]+) bytes of " +
                                           std::to_string(tools::imageCapacity()) + ", ([0-9]+) free\n")))
      << out;
  const std::uint64_t size = std::stoull(disk2[1]), free = std::stoull(disk2[2]);
  EXPECT_EQ(free % 512, 0u) << out;
  EXPECT_LE(free, tools::imageCapacity() - size) << out;
  EXPECT_GT(free + 512, tools::imageCapacity() - size) << out;
  EXPECT_FALSE(fs::exists(t / "plan"));

  // Random bytes do not pack: QUENVIS2.EXE grows past the diskette.
  std::string noise(1500000, '\0');
  std::uint32_t x = 7;
  for (char& c : noise) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  writeText(t / "tree/QUENVIS2/NOISE.DAT", noise);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--dry-run"}, std::vector<std::string>{}}) {
    std::vector<std::string> argv = {kMkdist, "--layout", "images"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"tree", "out"});
    EXPECT_EQ(runProgram(argv, t.path(), &out), 1) << out;
    EXPECT_NE(out.find("qv-mkdist: disk 2 needs "), std::string::npos) << out;
    EXPECT_NE(out.find("more than its capacity of " + std::to_string(tools::imageCapacity()) +
                       " bytes: move files out of QUENVIS2 (a 1.44 MB diskette image holds no more)"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"tree"}));
}

}  // namespace
}  // namespace qv::test
