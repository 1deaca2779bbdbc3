// CD images kept as a CUE sheet and its BIN, on every platform: each data
// track format the emulator reads, read through the DOS layer as the same
// CD in an ISO image is; the first data track among music; the BIN's name
// in another case or below the sheet; a BIN named alone. Sheets that
// cannot be used are told at start with what is wrong; a BIN cut short is
// a disk with read errors where it is cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/shown_quote.h"
#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "disks/iso/cue_sheet.h"
#include "disks/iso/iso_image_writer.h"
#include "disks/iso/raw_sectors.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/dos_scene.h"
#include "tests/support/dos_screen.h"
#include "tests/support/raw_cd.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readBytes;
using test::writeBytes;

const std::vector<std::string> kCopied = {"        1 file(s) copied"};

std::string sheetOf(const std::string& bin, const std::string& mode) {
  return "FILE \"" + bin + "\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n";
}

class CueBinImage : public ::testing::Test, public test::DosScene {
 protected:
  void SetUp() override {
    archive = test::patterned(70000, 5);
    iso::ImageSpec spec;
    spec.volumeId = "QV CD";
    spec.files.push_back(iso::imageFileOf({}, "QUENVIS1.EXE", archive));
    spec.files.push_back(iso::imageFileOf({}, "QV_READ.ME", Bytes{'r', 'e', 'a', 'd'}));
    spec.files.push_back(iso::imageFileOf({"SUB"}, "INNER.TXT", Bytes{'i', 'n'}));
    const iso::BuiltImage built = iso::buildImage(spec);
    ASSERT_EQ(built.plan.error, iso::BuildError::none);
    image = built.bytes;
    t.folder("c");
    writeBytes(t / "QV.ISO", image);
    makeMachine(t / "QV.ISO");
    listed = test::listingCells(console, *services, "D:*.*");
  }

  void makeMachine(const fs::path& disc) { makeScene({{{'C', {t / "c"}, false}, {'D', {disc}, true}}, t / "c"}); }

  // The drive reads as the ISO image does: its listing, a file below the
  // root and the archive, copied whole.
  void expectTheCd(const fs::path& disc) {
    EXPECT_EQ(hostDisks().identify(disc).kind, ImageKind::CdRom) << hostDisks().identify(disc).what;
    makeMachine(disc);
    std::string free;
    EXPECT_EQ(test::listingCells(console, *services, "D:*.*", &free), listed);
    EXPECT_EQ(free, " 0 Bytes free");
    fs::remove_all(t / "c");
    t.folder("c");
    EXPECT_EQ(run("COPY D:QUENVIS1.EXE C:\\"), kCopied);
    EXPECT_EQ(readBytes(t / "c/QUENVIS1.EXE"), archive);
    EXPECT_EQ(run("COPY D:\\SUB\\INNER.TXT C:\\"), kCopied);
    EXPECT_EQ(readBytes(t / "c/INNER.TXT"), (Bytes{'i', 'n'}));
  }

  Bytes archive, image;
  std::vector<std::string> listed;
};

TEST_F(CueBinImage, EachDataTrackFormatReadsAsTheIsoImage) {
  for (const iso::SectorFormat format : {iso::SectorFormat::mode1Cooked, iso::SectorFormat::mode1Raw,
                                         iso::SectorFormat::mode2Raw, iso::SectorFormat::mode2Headerless}) {
    const std::string mode(iso::formatName(format));
    SCOPED_TRACE(mode);
    const Bytes bin = test::rawSectors(image, format);
    writeBytes(t / "GAME.BIN", bin);
    t.file("GAME.CUE", sheetOf("GAME.BIN", mode));
    expectTheCd(t / "GAME.CUE");
    // The BIN alone, as the emulator mounts one: its format found by where
    // the volume descriptor lies.
    expectTheCd(t / "GAME.BIN");
    EXPECT_EQ(readBytes(t / "GAME.BIN"), bin);
  }
}

TEST_F(CueBinImage, TheFirstDataTrackAmongMusicUnderAnyCaseAndSeparator) {
  // Music first in a file of its own (never looked for), then one BIN
  // below the sheet's folder holding a pregap, the data track and the
  // music after it; the sheet names the BIN in other letters and with
  // Windows' separator.
  Bytes bin(150 * 2352, 0);
  const Bytes data = test::rawSectors(image, iso::SectorFormat::mode1Raw);
  bin.insert(bin.end(), data.begin(), data.end());
  const std::size_t dataSectors = data.size() / 2352;
  bin.resize(bin.size() + 300 * 2352, 0x5A);
  t.folder("tracks");
  writeBytes(t / "tracks/Game.Bin", bin);
  t.file("GAME.CUE",
         "REM made by a ripper\r\nFILE \"Intro.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
         "FILE \"TRACKS\\game.bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:00\r\n"
         "    INDEX 01 00:02:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 " +
             iso::positionText(static_cast<std::uint32_t>(150 + dataSectors)) + "\r\n    INDEX 01 " +
             iso::positionText(static_cast<std::uint32_t>(150 + dataSectors + 150)) + "\r\n");
  expectTheCd(t / "GAME.CUE");
}

TEST_F(CueBinImage, SheetsThatCannotBeUsedSayWhy) {
  writeBytes(t / "GAME.BIN", test::rawSectors(image, iso::SectorFormat::mode1Raw));
  writeBytes(t / "ZEROS.BIN", Bytes(40 * 2352, 0));
  t.folder("FOLDER.BIN");
  const std::string pastEnd = std::to_string(10 * 60 * 75 * 2352);
  const std::string binBytes = std::to_string(fs::file_size(t / "GAME.BIN"));
  const struct {
    std::string sheet, what, fix;
  } cases[] = {
      {sheetOf("game.img", "MODE1/2352"), "names game.img, which is not there",
       "put game.img beside the sheet, or mend the sheet's FILE line"},
      {sheetOf("../GAME.BIN", "MODE1/2352"), "names ../GAME.BIN, a file outside the sheet's folder",
       "put the BIN beside the sheet, and name it there by its name alone"},
      {sheetOf("../../etc/passwd", "MODE1/2352"), "names ../../etc/passwd, a file outside the sheet's folder",
       "put the BIN beside the sheet, and name it there by its name alone"},
      {sheetOf("/etc/passwd", "MODE1/2352"), "names /etc/passwd, a file outside the sheet's folder",
       "put the BIN beside the sheet, and name it there by its name alone"},
      {sheetOf("tracks/../../GAME.BIN", "MODE1/2352"), "names tracks/../../GAME.BIN, a file outside the sheet's folder",
       "put the BIN beside the sheet, and name it there by its name alone"},
      {sheetOf("C:\\GAMES\\GAME.BIN", "MODE1/2352"),
       "names " + shown("C:\\GAMES\\GAME.BIN") + ", a file outside the sheet's folder",
       "put the BIN beside the sheet, and name it there by its name alone"},
      {sheetOf("FOLDER.BIN", "MODE1/2352"), "names FOLDER.BIN, which is a folder",
       "name the BIN in the sheet's FILE line"},
      {"FILE \"GAME.BIN\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", "holds no data track, only music",
       "name the sheet of a CD-ROM, which holds data"},
      {sheetOf("ZEROS.BIN", "MODE1/2352"), "holds no ISO 9660 volume in its data track 1 (MODE1/2352 in ZEROS.BIN)",
       "name the sheet of a CD-ROM, whose data DOS reads"},
      {"FILE \"GAME.BIN\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 10:00:00\n",
       "starts its data track 1 at 10:00:00 (byte " + pastEnd + "), past the end of GAME.BIN (" + binBytes + " bytes)",
       "mend the sheet's INDEX 01, or name the whole BIN"},
      {"FILE \"GAME.BIN\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n SESSION 2\n",
       "is a CUE sheet that cannot be read on line 4: SESSION is no command of a CUE sheet", "mend the sheet"},
      {"FILE \"GAM\xc9.BIN\" BINARY\n",
       "is a CUE sheet whose line 1 holds bytes that are not UTF-8 text (\\xc9 at byte 10)",
       "save the sheet as UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    t.file("GAME.CUE", c.sheet);
    const ImageIdentity identity = hostDisks().identify(t / "GAME.CUE");
    EXPECT_EQ(identity.kind, ImageKind::Unknown);
    EXPECT_EQ(identity.what, c.what);
    EXPECT_EQ(identity.fix, c.fix);
    // Put in the drive all the same (swapped in after it changed), it is a
    // disk that cannot be read.
    makeMachine(t / "GAME.CUE");
    EXPECT_EQ(services->listFiles("D:*.*"), ServiceResult{ServiceError::DiskMediaError});
  }
  // Far larger than any sheet: named as such, without reading it all.
  t.file("GAME.CUE", "REM big\nFILE \"GAME.BIN\" BINARY\n" + std::string(300 * 1024, '\n'));
  EXPECT_EQ(hostDisks().identify(t / "GAME.CUE").what, "is larger than 256 KiB, more than any CUE sheet holds");
}

TEST_F(CueBinImage, ABinCutShortIsADiskWithReadErrorsWhereItIsCut) {
  // Cut in the middle of a sector of the archive: what lies before it
  // reads, the archive is a read error and leaves nothing behind.
  const auto at = std::search(image.begin(), image.end(), archive.begin(), archive.begin() + 64);
  ASSERT_NE(at, image.end());
  const std::size_t sector = static_cast<std::size_t>(at - image.begin()) / 2048 + 10;
  Bytes bin = test::rawSectors(image, iso::SectorFormat::mode2Raw);
  bin.resize(sector * 2352 + 1000);
  writeBytes(t / "CUT.BIN", bin);
  t.file("CUT.CUE", sheetOf("CUT.BIN", "MODE2/2352"));
  EXPECT_EQ(hostDisks().identify(t / "CUT.CUE").kind, ImageKind::CdRom);
  makeMachine(t / "CUT.CUE");
  EXPECT_EQ(run("COPY D:QUENVIS1.EXE C:\\"), (std::vector<std::string>{"Data error reading drive D"}));
  EXPECT_FALSE(fs::exists(t / "c/QUENVIS1.EXE"));
  EXPECT_EQ(readBytes(t / "CUT.BIN"), bin);

  // The next track's INDEX in the same BIN ends the data track there, as
  // if it were cut.
  writeBytes(t / "WHOLE.BIN", test::rawSectors(image, iso::SectorFormat::mode1Raw));
  t.file("NEXT.CUE", sheetOf("WHOLE.BIN", "MODE1/2352") + "  TRACK 02 AUDIO\r\n    INDEX 01 " +
                         iso::positionText(static_cast<std::uint32_t>(sector)) + "\r\n");
  makeMachine(t / "NEXT.CUE");
  EXPECT_EQ(run("COPY D:QUENVIS1.EXE C:\\"), (std::vector<std::string>{"Data error reading drive D"}));
  EXPECT_EQ(services->listFiles("D:QV_READ.ME"), ServiceResult{});
}

}  // namespace
}  // namespace qv
