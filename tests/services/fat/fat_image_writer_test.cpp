// The writer's images, read back by mtools, checked by fsck.fat and by the
// reader; and the writer's refusals.
#include "services/fat/fat_image_writer.h"

#include <gtest/gtest.h>

#include "tests/services/fat/fat_test_support.h"
#include "tests/services/temp_drive.h"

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
  EXPECT_EQ(test::readBytes(image).size(), 1474560u);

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
