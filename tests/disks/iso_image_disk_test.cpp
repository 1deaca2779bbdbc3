// A CD image as the disk of a CD-ROM drive, on every platform: an image of
// our own writer read through the DOS layer (the disk services and the
// interpreter), copied from, every write refused as DOS refuses one on a
// CD-ROM drive, and, damaged or cut short, a disk with read errors. The
// image file is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "disks/iso/iso_image_writer.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/dos_scene.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readBytes;
using test::writeBytes;

Bytes patterned(std::size_t size) { return test::patterned(size, 7); }

// Where `bytes` first lie in the image.
std::size_t offsetOf(const Bytes& image, const Bytes& bytes) {
  const auto at = std::search(image.begin(), image.end(), bytes.begin(), bytes.end());
  EXPECT_NE(at, image.end());
  return static_cast<std::size_t>(at - image.begin());
}
std::size_t offsetOf(const Bytes& image, const std::string& text) {
  return offsetOf(image, Bytes(text.begin(), text.end()));
}

class CdImageDisk : public ::testing::Test, public test::DosScene {
 protected:
  void SetUp() override {
    archive = patterned(70000);
    iso::ImageSpec spec;
    spec.volumeId = "QV CD";
    spec.files.push_back(iso::imageFileOf({}, "QUENVIS1.EXE", archive));
    spec.files.push_back(iso::imageFileOf({}, "QV_READ.ME", Bytes{'r', 'e', 'a', 'd'}));
    spec.files.push_back(iso::imageFileOf({}, "QV_INVOI", Bytes{'i', 'n', 'v'}));
    spec.files.push_back(iso::imageFileOf({"SUB"}, "INNER.TXT", Bytes{'i', 'n'}));
    const iso::BuiltImage built = iso::buildImage(spec);
    ASSERT_EQ(built.plan.error, iso::BuildError::none);
    image = built.bytes;
    cd = t / "QV.ISO";
    writeBytes(cd, image);
    t.folder("c/QV");
    makeMachine(cd);
  }

  void makeMachine(const fs::path& disc) { makeScene({{{'C', {t / "c"}, false}, {'D', {disc}, true}}, t / "c"}); }

  Bytes archive, image;
  fs::path cd;
};

TEST_F(CdImageDisk, ReadsAndCopiesAsAFolderDisk) {
  const auto written = fs::last_write_time(cd);
  EXPECT_EQ(services->listFiles("D:QUENVIS1.EXE"), ServiceResult{});
  EXPECT_EQ(services->listFiles("D:QV_INVOI"), ServiceResult{});
  EXPECT_EQ(services->listFiles("D:QUENVIS2.EXE"), ServiceResult{ServiceError::FileNotFound});
  EXPECT_EQ(services->listFiles("D:\\NOSUCH\\*.*"), ServiceResult{ServiceError::PathNotFound});
  EXPECT_EQ(services->listFiles("D:\\SUB\\INNER.TXT"), ServiceResult{});

  EXPECT_EQ(run("COPY D:QUENVIS1.EXE C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(readBytes(t / "c/QV/QUENVIS1.EXE"), archive);
  EXPECT_EQ(run("COPY D:\\SUB\\INNER.TXT C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(readBytes(t / "c/QV/INNER.TXT"), (Bytes{'i', 'n'}));
  // A drive switch, and a copy from the current directory of the CD.
  EXPECT_TRUE(run("D:").empty());
  EXPECT_EQ(run("COPY QV_INVOI C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(readBytes(t / "c/QV/QV_INVOI"), (Bytes{'i', 'n', 'v'}));

  EXPECT_EQ(readBytes(cd), image);
  EXPECT_EQ(fs::last_write_time(cd), written);
}

TEST_F(CdImageDisk, RefusesEveryWriteAsACdRomDriveDoes) {
  t.file("c/NEW.TXT", "new");
  // DOS error 5 from the CD-ROM extensions: COPY says "Access denied".
  EXPECT_EQ(run("COPY C:\\NEW.TXT D:"), (std::vector<std::string>{"Access denied", "        0 file(s) copied"}));
  EXPECT_EQ(run("COPY C:\\NEW.TXT D:\\SUB\\X.TXT"),
            (std::vector<std::string>{"Access denied", "        0 file(s) copied"}));
  EXPECT_EQ(services->deleteFiles("D:*.*"), ServiceResult{ServiceError::PermissionDenied});
  EXPECT_EQ(services->deleteFiles("D:NOSUCH.TXT"), ServiceResult{ServiceError::FileNotFound});
  EXPECT_EQ(services->makeDirectory("D:\\NEW"), ServiceResult{ServiceError::CannotCreateDirectory});
  EXPECT_EQ(readBytes(cd), image);
}

TEST_F(CdImageDisk, NamesNoDosProgramCanOpenAreInvisible) {
  // A hidden file (the existence bit), a name with a control byte in it,
  // and one in lower case, which is shown in upper case.
  Bytes patched = image;
  const std::size_t readMe = offsetOf(patched, "QV_READ.ME;1");
  patched[readMe - 33 + 25] |= 0x01;
  patched[offsetOf(patched, "QV_INVOI.;1") + 2] = 0x01;
  const std::size_t inner = offsetOf(patched, "INNER.TXT;1");
  std::copy_n("inner", 5, patched.begin() + static_cast<std::ptrdiff_t>(inner));
  const fs::path disc = t / "PATCHED.ISO";
  writeBytes(disc, patched);
  makeMachine(disc);
  std::string free;
  EXPECT_EQ(test::listingCells(console, *services, "D:*.*", &free),
            (std::vector<std::string>{"QUENVIS1.EXE", "SUB         <DIR>"}));
  EXPECT_EQ(free, " 0 Bytes free");  // nothing is free on a CD
  EXPECT_EQ(services->listFiles("D:QV_READ.ME"), ServiceResult{ServiceError::FileNotFound});
  EXPECT_EQ(test::listingCells(console, *services, "D:\\SUB\\*.*"),
            (std::vector<std::string>{"        .   <DIR>", "        ..  <DIR>", "INNER   .TXT"}));
}

TEST_F(CdImageDisk, ADamagedImageIsADiskWithReadErrors) {
  // Cut short inside the archive: its copy fails whole, the rest reads.
  Bytes cut = image;
  cut.resize(offsetOf(image, Bytes(archive.begin(), archive.begin() + 64)) + 30000);
  const fs::path damaged = t / "CUT.ISO";
  writeBytes(damaged, cut);
  makeMachine(damaged);
  EXPECT_EQ(run("COPY D:QUENVIS1.EXE C:\\"), (std::vector<std::string>{"Data error reading drive D"}));
  EXPECT_FALSE(fs::exists(t / "c/QUENVIS1.EXE"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(t / "c")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"QV"});  // no temporary left behind
  EXPECT_EQ(readBytes(damaged), cut);

  // A path table that puts SUB elsewhere: SUB cannot be listed.
  Bytes lying = image;
  const std::size_t pathTable = std::size_t{lying[16 * 2048 + 140]} | std::size_t{lying[16 * 2048 + 141]} << 8;
  lying[pathTable * 2048 + 10 + 2] ^= 0x02;  // the block of SUB's record, after the root's of 10 bytes
  const fs::path liar = t / "LIAR.ISO";
  writeBytes(liar, lying);
  makeMachine(liar);
  EXPECT_EQ(services->listFiles("D:QV_READ.ME"), ServiceResult{});
  EXPECT_EQ(services->listFiles("D:\\SUB\\*.*"), ServiceResult{ServiceError::DiskMediaError});
  EXPECT_EQ(run("COPY D:\\SUB\\INNER.TXT C:\\"), (std::vector<std::string>{"Data error reading drive D"}));
}

}  // namespace
}  // namespace qv
