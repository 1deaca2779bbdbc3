// The writer's images, read back by mtools, checked by fsck.fat and by the
// reader; and the writer's refusals.
#include "disks/fat/fat_image_writer.h"

#include <gtest/gtest.h>

#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/temp_drive.h"

namespace qv::fat {
namespace {

using test::Bytes;
using test::mtools;
using test::quoted;

// 2026-12-25 10:30:42 UTC.
constexpr std::int64_t kStampSeconds = 1798194642;

ImageSpec sampleSpec(DisketteFormat format = DisketteFormat::k1440) {
  ImageSpec spec;
  spec.format = format;
  spec.label = "QV DISK 1";
  spec.serial = 0x20261225;
  spec.stamp = dosStampFromUnix(kStampSeconds);
  spec.folders = {{"EMPTY"}};
  spec.files.push_back(imageFileOf({}, "QV_READ.ME", test::patterned(1234, 1)));
  spec.files.push_back(imageFileOf({}, "QUENVIS1.EXE", test::patterned(70000, 2)));
  spec.files.push_back(imageFileOf({}, "ZERO.TXT", {}));
  spec.files.push_back(imageFileOf({"SUB", "DEEP"}, "LAST.DAT", test::patterned(513, 3)));
  spec.files.push_back(imageFileOf({"SUB"}, "ONE.BIN", test::patterned(1, 4)));
  return spec;
}

std::string written(const test::TempFolder& tmp, const BuiltImage& built, const std::string& name = "disk.img") {
  EXPECT_EQ(built.plan.error, BuildError::none) << built.plan.detail;
  const std::string path = (tmp / name).string();
  test::writeBytes(path, built.bytes);
  return path;
}

TEST(FatImageWriter, MtoolsAndFsckReadTheImageAsDescribed) {
  test::TempFolder tmp;
  const std::string image = written(tmp, buildImage(sampleSpec()));
  const Bytes bytes = test::readBytes(image);
  ASSERT_EQ(bytes.size(), 1474560u);
  EXPECT_EQ(bytes[510], 0x55);  // the boot sector's signature
  EXPECT_EQ(bytes[511], 0xAA);

  const test::CommandResult fsck = test::run("fsck.fat -n " + quoted(image));
  EXPECT_EQ(fsck.status, 0) << fsck.output;

  const std::string i = "-i " + quoted(image) + " ";
  const std::string root = mtools("mdir -a " + i + "::/");
  EXPECT_NE(root.find("Volume in drive : is QV DISK 1"), std::string::npos) << root;
  EXPECT_NE(root.find("Volume Serial Number is 2026-1225"), std::string::npos) << root;
  EXPECT_NE(root.find("QV_READ  ME       1234 2026-12-25  10:30"), std::string::npos) << root;
  EXPECT_NE(root.find("QUENVIS1 EXE     70000 2026-12-25  10:30"), std::string::npos) << root;
  EXPECT_NE(root.find("EMPTY        <DIR>     2026-12-25  10:30"), std::string::npos) << root;
  EXPECT_NE(root.find("SUB          <DIR>     2026-12-25  10:30"), std::string::npos) << root;
  const std::string files = mtools("mdir -a -/ -b " + i + "::/");
  // In the order of the description: the folders asked for, then the files
  // (and the folders they lie in).
  EXPECT_EQ(files,
            "::/EMPTY/\n::/QV_READ.ME\n::/QUENVIS1.EXE\n::/ZERO.TXT\n::/SUB/\n::/SUB/DEEP/\n::/SUB/ONE.BIN\n"
            "::/SUB/DEEP/LAST.DAT\n");
  const auto same = [&](const std::string& path, const Bytes& bytes) {
    EXPECT_EQ(mtools("mcopy " + i + quoted(path) + " -"), std::string(bytes.begin(), bytes.end())) << path;
  };
  same("::/QV_READ.ME", test::patterned(1234, 1));
  same("::/QUENVIS1.EXE", test::patterned(70000, 2));
  same("::/SUB/DEEP/LAST.DAT", test::patterned(513, 3));
  same("::/SUB/ONE.BIN", test::patterned(1, 4));
}

}  // namespace
}  // namespace qv::fat
namespace qv::fat {
namespace {

TEST(FatImageWriter, OneDescriptionGivesOneImage) {
  const BuiltImage first = buildImage(sampleSpec());
  EXPECT_EQ(first.bytes, buildImage(sampleSpec()).bytes);
  ImageSpec later = sampleSpec();
  later.stamp = dosStampFromUnix(kStampSeconds + 60);
  EXPECT_NE(first.bytes, buildImage(later).bytes);
}

TEST(FatImageWriter, TheReaderReadsWhatItWrote) {
  const BuiltImage built = buildImage(sampleSpec());
  MemorySource source(built.bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  EXPECT_EQ(opened.volume->label(), "QV DISK 1");
  EXPECT_EQ(opened.volume->serial(), 0x20261225u);
  EXPECT_EQ(opened.volume->freeBytes(), built.plan.capacityBytes - built.plan.neededBytes);
  Bytes got;
  const std::vector<std::string> deep{"SUB", "DEEP"};
  EXPECT_EQ(opened.volume->readFile(deep, "LAST.DAT",
                                    [&](std::span<const std::uint8_t> c) {
                                      got.insert(got.end(), c.begin(), c.end());
                                      return true;
                                    }),
            Status::ok);
  EXPECT_EQ(got, test::patterned(513, 3));
}

TEST(FatImageWriter, AFolderOfManyFilesSpansClusters) {
  ImageSpec spec;
  for (int i = 0; i < 40; ++i) spec.files.push_back(imageFileOf({"MANY"}, "F" + std::to_string(i) + ".TXT", {1}));
  test::TempFolder tmp;
  const std::string image = written(tmp, buildImage(spec));
  EXPECT_EQ(test::run("fsck.fat -n " + quoted(image)).status, 0);
  const std::string listing = mtools("mdir -b -i " + quoted(image) + " ::/MANY");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 40) << listing;
  EXPECT_NE(listing.find("::/MANY/F39.TXT"), std::string::npos) << listing;
}

// Every standard format, filled to the last cluster: clean under fsck.fat,
// and one byte more is refused by exactly one cluster.
class WriterFormats : public ::testing::TestWithParam<DisketteFormat> {};

TEST_P(WriterFormats, FullToTheLastClusterAndNoFurther) {
  const Geometry g = disketteGeometry(GetParam());
  ImageSpec spec;
  spec.format = GetParam();
  spec.label = "FULL";
  spec.folders = {{"DIR"}};
  const std::uint64_t rest = (std::uint64_t{g.clusterCount()} - 1) * g.clusterBytes();
  spec.files.push_back(imageFileOf({}, "WHOLE.BIN", test::patterned(rest, 7)));
  test::TempFolder tmp;
  const std::string image = written(tmp, buildImage(spec));
  EXPECT_EQ(test::readBytes(image).size(), g.totalBytes());
  const test::CommandResult fsck = test::run("fsck.fat -n " + quoted(image));
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  EXPECT_NE(mtools("mdir -i " + quoted(image) + " ::/").find(" 0 bytes free"), std::string::npos);
  const Bytes whole = test::patterned(rest, 7);
  EXPECT_TRUE(mtools("mcopy -i " + quoted(image) + " ::/WHOLE.BIN -") == std::string(whole.begin(), whole.end()));

  spec.files[0] = imageFileOf({}, "WHOLE.BIN", test::patterned(rest + 1, 7));
  const ImagePlan over = planImage(spec);
  EXPECT_EQ(over.error, BuildError::diskFull);
  EXPECT_EQ(over.excessBytes, g.clusterBytes());
  EXPECT_EQ(over.capacityBytes, std::uint64_t{g.clusterCount()} * g.clusterBytes());
  EXPECT_TRUE(buildImage(spec).bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Standard, WriterFormats,
                         ::testing::Values(DisketteFormat::k160, DisketteFormat::k180, DisketteFormat::k320,
                                           DisketteFormat::k360, DisketteFormat::k720, DisketteFormat::k1200,
                                           DisketteFormat::k1440, DisketteFormat::k2880),
                         [](const auto& info) { return "k" + std::string(disketteFormatName(info.param)); });

TEST(FatImageWriter, TheHighDensityCapacityIsTheDistributionsDiskCapacity) {
  EXPECT_EQ(planImage({}).capacityBytes, 1457664u);
}

struct Refusal {
  const char* what;
  std::function<void(ImageSpec&)> change;
  BuildError error;
  std::string detail;
};

class WriterRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(WriterRefusals, NameWhatCannotBeWritten) {
  ImageSpec spec = sampleSpec();
  GetParam().change(spec);
  const ImagePlan plan = planImage(spec);
  EXPECT_EQ(plan.error, GetParam().error);
  EXPECT_EQ(plan.detail, GetParam().detail);
  const BuiltImage built = buildImage(spec);
  EXPECT_EQ(built.plan.error, GetParam().error);
  EXPECT_TRUE(built.bytes.empty());
}

std::vector<Refusal> refusals() {
  const auto file = [](std::vector<std::string> folder, std::string name) {
    return [=](ImageSpec& s) { s.files.push_back(imageFileOf(folder, name, {1})); };
  };
  return {
      {"long name", file({}, "LONGNAME1.TXT"), BuildError::badName, "LONGNAME1.TXT"},
      {"long extension", file({}, "A.TEXT"), BuildError::badName, "A.TEXT"},
      {"two dots", file({}, "A.B.C"), BuildError::badName, "A.B.C"},
      {"lower case", file({}, "lower.txt"), BuildError::badName, "lower.txt"},
      {"blank inside", file({}, "A B.TXT"), BuildError::badName, "A B.TXT"},
      {"empty name", file({}, ""), BuildError::badName, ""},
      {"delimiter", file({}, "A+B.TXT"), BuildError::badName, "A+B.TXT"},
      {"path in a name", file({}, "..\\X"), BuildError::badName, "..\\X"},
      {"bad folder name", file({"SUB", "a/b"}, "X"), BuildError::badName, "a/b"},
      {"same file twice", file({}, "QV_READ.ME"), BuildError::duplicateName, "QV_READ.ME"},
      {"file where a folder is", file({}, "SUB"), BuildError::duplicateName, "SUB"},
      {"folder where a file is", file({"ZERO.TXT"}, "X"), BuildError::duplicateName, "ZERO.TXT"},
      {"lower-case label", [](ImageSpec& s) { s.label = "disk"; }, BuildError::badLabel, "disk"},
      {"label too long", [](ImageSpec& s) { s.label = "ABCDEFGHIJKL"; }, BuildError::badLabel, "ABCDEFGHIJKL"},
      {"root full",
       [](ImageSpec& s) {
         for (int i = 0; i < 220; ++i) s.files.push_back(imageFileOf({}, "R" + std::to_string(i), {}));
       },
       BuildError::rootFull, ""},
      {"disk full",
       [](ImageSpec& s) {
         ImageFile huge;
         huge.name = "HUGE.BIN";
         huge.size = 5'000'000'000;
         huge.fill = [](std::span<std::uint8_t>) {
           ADD_FAILURE() << "a file that cannot fit was read";
           return false;
         };
         s.files.push_back(huge);
       },
       BuildError::diskFull, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, WriterRefusals, ::testing::ValuesIn(refusals()), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(FatImageWriter, AFileThatCannotBeHadLeavesNoImage) {
  ImageSpec spec = sampleSpec();
  ImageFile broken;
  broken.folder = {"SUB"};
  broken.name = "GONE.DAT";
  broken.size = 10;
  broken.fill = [](std::span<std::uint8_t>) { return false; };
  spec.files.push_back(broken);
  EXPECT_EQ(planImage(spec).error, BuildError::none);
  const BuiltImage built = buildImage(spec);
  EXPECT_EQ(built.plan.error, BuildError::fillFailed);
  EXPECT_EQ(built.plan.detail, "GONE.DAT");
  EXPECT_TRUE(built.bytes.empty());
}

TEST(FatImageWriter, TheEmulatorReadsTheImage) {
  if (!test::haveProgram("dosbox")) GTEST_SKIP() << "dosbox is not installed";
  test::TempFolder tmp;
  const std::string image = written(tmp, buildImage(sampleSpec()));
  std::filesystem::create_directories(tmp / "c");
  std::filesystem::create_directories(tmp / "home");
  const std::string c = (tmp / "c").string();
  const test::CommandResult r = test::run(
      "HOME=" + quoted((tmp / "home").string()) + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox" +
      " -c " + quoted("mount c " + c) + " -c " + quoted("imgmount a " + image + " -t floppy") + " -c " +
      quoted("dir a:\\ > c:\\ROOT.TXT") + " -c " + quoted("dir a:\\SUB\\DEEP > c:\\DEEP.TXT") + " -c " +
      quoted("copy a:\\QUENVIS1.EXE c:\\") + " -c exit");
  ASSERT_EQ(r.status, 0) << r.output;
  const Bytes root = test::readBytes(tmp / "c" / "ROOT.TXT");
  const std::string rootText(root.begin(), root.end());
  EXPECT_NE(rootText.find("QUENVIS1 EXE             70,000 25-12-2026 10:30"), std::string::npos) << rootText;
  EXPECT_NE(rootText.find("SUB            <DIR>            25-12-2026 10:30"), std::string::npos) << rootText;
  const Bytes deep = test::readBytes(tmp / "c" / "DEEP.TXT");
  EXPECT_NE(std::string(deep.begin(), deep.end()).find("LAST     DAT                513"), std::string::npos);
  EXPECT_EQ(test::readBytes(tmp / "c" / "QUENVIS1.EXE"), test::patterned(70000, 2));
}

}  // namespace
}  // namespace qv::fat
