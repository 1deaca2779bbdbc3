// CUE/BIN images against the programs that read them on this host: the
// BINs the tests make of an image xorriso writes are turned back into that
// very image by bchunk, and the emulator mounts their sheets as CD-ROM
// drives and gives each file as the DOS layer reads it. And what only a
// POSIX host can put where a sheet looks for its BIN: a named pipe, a
// link, two names that differ in case alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "disks/iso/raw_sectors.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/dos_screen.h"
#include "tests/support/raw_cd.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::quoted;
using test::readBytes;
using test::writeBytes;

constexpr iso::SectorFormat kRaw[] = {iso::SectorFormat::mode1Raw, iso::SectorFormat::mode2Raw};

std::string sheetOf(const std::string& bin, iso::SectorFormat format) {
  return "FILE \"" + bin + "\" BINARY\n  TRACK 01 " + std::string(iso::formatName(format)) +
         "\n    INDEX 01 00:00:00\n";
}

class CueBinPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveProgram("xorriso")) GTEST_SKIP() << "xorriso is needed";
    t.file("tree/README.TXT", "read me\r\n");
    writeBytes(t / "tree/DATA.BIN", test::patterned(150000, 3));
    t.file("tree/SUB/INNER.TXT", "inner");
    test::mtools("xorriso -as mkisofs -quiet -V CUETEST -o " + quoted((t / "cd.iso").string()) + " " +
                 quoted((t / "tree").string()));
    iso = readBytes(t / "cd.iso");
  }

  test::TempFolder t;
  Bytes iso;
};

TEST_F(CueBinPrograms, BchunkTurnsEachBinBackIntoTheImage) {
  if (!test::haveProgram("bchunk")) GTEST_SKIP() << "bchunk is needed";
  for (const iso::SectorFormat format : kRaw) {
    SCOPED_TRACE(std::string(iso::formatName(format)));
    writeBytes(t / "cd.bin", test::rawSectors(iso, format));
    t.file("cd.cue", sheetOf("cd.bin", format));
    test::mtools("cd " + quoted(t.path().string()) + " && bchunk cd.bin cd.cue back >/dev/null");
    EXPECT_EQ(readBytes(t / "back01.iso"), iso);
    fs::remove(t / "back01.iso");
  }
}

// The emulator's DIR of the drive names every file with its size, and its
// COPY gives the bytes the DOS layer gives.
TEST_F(CueBinPrograms, TheEmulatorReadsTheSheetAsTheDosLayerDoes) {
  if (!test::haveProgram("dosbox")) GTEST_SKIP() << "dosbox is needed";
  for (const iso::SectorFormat format : kRaw) {
    SCOPED_TRACE(std::string(iso::formatName(format)));
    fs::remove_all(t / "emu");
    fs::remove_all(t / "ours");
    t.folder("emu");
    t.folder("ours");
    writeBytes(t / "CD.BIN", test::rawSectors(iso, format));
    t.file("CD.CUE", sheetOf("CD.BIN", format));
    t.file("emu.conf", "[autoexec]\nmount c \"" + (t / "emu").string() + "\"\nimgmount d \"" + (t / "CD.CUE").string() +
                           "\"" + " -t iso\nd:\ndir >c:\\dir.txt\ncopy *.* c:\\\ncopy sub\\*.* c:\\\nexit\n");
    test::run("HOME=" + quoted(t.path().string()) + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox " +
              "-conf " + quoted((t / "emu.conf").string()) + " -noconsole >/dev/null");
    const Bytes dir = readBytes(t / "emu/DIR.TXT");
    const std::string listing(dir.begin(), dir.end());
    // Name and extension in their fields, the size ending in column 31.
    for (const auto& [shown, size] :
         {std::pair<std::string, std::string>{"README   TXT", "9"}, {"DATA     BIN", "150,000"}})
      EXPECT_NE(listing.find(shown + std::string(31 - shown.size() - size.size(), ' ') + size), std::string::npos)
          << shown << " in\n"
          << listing;
    const auto sub = listing.find("\nSUB ");
    ASSERT_NE(sub, std::string::npos) << listing;
    EXPECT_NE(listing.substr(sub, listing.find('\n', sub + 1) - sub).find("<DIR>"), std::string::npos) << listing;

    std::string error;
    auto machine =
        DosMachine::create({{{'C', {t / "ours"}, false}, {'D', {t / "CD.CUE"}, true}}, t / "ours"}, hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    SimulatedConsole console;
    DosDiskServices services(*machine, console);
    console.setTextMode();
    test::commandRows(console, services, "COPY D:*.* C:\\");
    test::commandRows(console, services, "COPY D:\\SUB\\*.* C:\\");
    for (const std::string name : {"README.TXT", "DATA.BIN", "INNER.TXT"}) {
      EXPECT_EQ(readBytes(t / "ours" / name), readBytes(t / "emu" / name)) << name;
      EXPECT_FALSE(readBytes(t / "ours" / name).empty()) << name;
    }
  }
}

// Where the sheet looks for its BIN, only a regular file is read: a named
// pipe is not opened (nothing waits for its writer), a link is not
// followed; of two names that differ in case alone the one spelt as
// written is read, and none when neither is.
TEST_F(CueBinPrograms, OnlyARegularFileIsReadAsTheBin) {
  writeBytes(t / "REAL.BIN", test::rawSectors(iso, iso::SectorFormat::mode1Raw));
  ASSERT_EQ(::mkfifo((t / "PIPE.BIN").c_str(), 0600), 0);
  fs::create_symlink(t / "REAL.BIN", t / "LINK.BIN");
  fs::create_directory_symlink(t.path(), t / "up");
  const struct {
    std::string bin, what;
  } refused[] = {
      {"PIPE.BIN", "names PIPE.BIN, which is a link or no regular file"},
      {"link.bin", "names link.bin, which is a link or no regular file"},
      {"up/REAL.BIN", "names up/REAL.BIN, which is a link or no regular file"},
  };
  // A device, where only root can make one.
  if (::mknod((t / "ZERO.BIN").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0) {
    t.file("CD.CUE", sheetOf("ZERO.BIN", iso::SectorFormat::mode1Raw));
    EXPECT_EQ(hostDisks().identify(t / "CD.CUE").what, "names ZERO.BIN, which is a link or no regular file");
  }
  for (const auto& r : refused) {
    t.file("CD.CUE", sheetOf(r.bin, iso::SectorFormat::mode1Raw));
    EXPECT_EQ(hostDisks().identify(t / "CD.CUE").what, r.what);
  }
  writeBytes(t / "Twice.bin", Bytes(40 * 2352, 0));
  writeBytes(t / "TWICE.BIN", test::rawSectors(iso, iso::SectorFormat::mode1Raw));
  t.file("CD.CUE", sheetOf("TWICE.BIN", iso::SectorFormat::mode1Raw));
  EXPECT_EQ(hostDisks().identify(t / "CD.CUE").kind, ImageKind::CdRom);
  t.file("CD.CUE", sheetOf("twice.bin", iso::SectorFormat::mode1Raw));
  EXPECT_EQ(hostDisks().identify(t / "CD.CUE").what,
            "names twice.bin, and several files answer to it in letters of another case");
}

}  // namespace
}  // namespace qv
