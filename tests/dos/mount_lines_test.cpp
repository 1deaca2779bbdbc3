// The lines of an emulator's configuration that the emulator accepts, each
// as the drive it makes, on every platform: a folder mounted as a CD-ROM
// drive, a drive mounted read-only, the free space and the label a line
// sets, the words a mount line passes over, images mounted by mount (an
// ISO image, a CUE sheet, diskettes), and an overlay laid over a folder,
// which reads through both and takes every write into itself as the
// emulator's overlay does. Each is read from the file, checked as the
// drives of a machine and used through the DOS layer; the folders under
// the drives change only where the line says they may.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/shown_quote.h"
#include "console/simulated_console.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/host_disks.h"
#include "disks/iso/iso_image_writer.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/mount_config.h"
#include "tests/disks/fat/fat_test_bytes.h"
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
const std::vector<std::string> kDenied = {"Access denied", "        0 file(s) copied"};

std::string readText(const fs::path& file) {
  const Bytes bytes = readBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

class MountLines : public ::testing::Test {
 protected:
  void SetUp() override {
    t.file("cd/QV_READ.ME", "read me");
    t.file("cd/SUB/INNER.TXT", "inner");
    t.file("c/KEEP.TXT", "kept");
    t.folder("over");
  }

  // The drives of an [autoexec] section; the problems, when there are any.
  std::vector<std::string> mount(const std::string& lines) {
    std::istringstream in("[autoexec]\n" + lines);
    const DriveSettings settings = driveSettingsFromMounts(in, "dosbox.conf", t.path(), {});
    std::vector<std::string> problems = settings.problems;
    const std::optional<MachineConfig> config = machineConfigOf(settings, t / "c", {}, hostDisks(), problems);
    if (!config) return problems;
    std::string error;
    machine = DosMachine::create(*config, hostDisks(), error);
    if (!machine) return {error};
    services = std::make_unique<DosDiskServices>(*machine, console);
    console.setTextMode();
    return {};
  }

  std::vector<std::string> run(const std::string& line) { return test::commandRows(console, *services, line); }

  // A path of the test folder as a mount line quotes it.
  std::string at(const std::string& relative) { return "\"" + (t / relative).string() + "\""; }

  test::TempFolder t;
  std::unique_ptr<DosMachine> machine;
  SimulatedConsole console;
  std::unique_ptr<DosDiskServices> services;
};

// mount -t cdrom (or iso) over a folder: read as the folder, written as a
// CD is not (the CD image disk's fault), nothing free, a removable drive.
TEST_F(MountLines, AFolderMountedAsACdRomIsReadOnlyAsACd) {
  for (const std::string type : {"cdrom", "iso", "CDROM"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(mount("mount c " + at("c") + "\nmount d " + at("cd") + " -t " + type + " -label Disc\n"),
              std::vector<std::string>{});
    const auto before = t.snapshot();
    EXPECT_EQ(run("COPY D:QV_READ.ME C:\\"), kCopied);
    EXPECT_EQ(readText(t / "c/QV_READ.ME"), "read me");
    EXPECT_EQ(run("COPY D:\\SUB\\INNER.TXT C:\\"), kCopied);
    fs::remove(t / "c/QV_READ.ME");
    fs::remove(t / "c/INNER.TXT");
    EXPECT_EQ(run("COPY C:\\KEEP.TXT D:"), kDenied);
    EXPECT_EQ(run("COPY C:\\KEEP.TXT D:\\SUB"), kDenied);
    EXPECT_EQ(services->deleteFiles("D:QV_READ.ME"), ServiceResult{ServiceError::PermissionDenied});
    EXPECT_EQ(services->deleteFiles("D:NOSUCH.TXT"), ServiceResult{ServiceError::FileNotFound});
    EXPECT_EQ(services->makeDirectory("D:\\NEW"), ServiceResult{ServiceError::CannotCreateDirectory});
    std::string free;
    test::listingCells(console, *services, "D:*.*", &free);
    EXPECT_EQ(free, " 0 Bytes free");
    EXPECT_EQ(machine->statusLine(), "D: disk 1 of 1 (F12 swaps)");
    EXPECT_EQ(machine->disk('D')->label(), "Disc");  // a CD's label keeps its case
    EXPECT_EQ(t.snapshot(), before);
  }
  // A missing folder is the CD's drive with no disc in it.
  ASSERT_EQ(mount("mount c " + at("c") + "\nmount d " + at("nocd") + " -t cdrom\n"), std::vector<std::string>{});
  EXPECT_EQ(machine->statusLine(), "D: no disk (F12 swaps)");
}

// -ro: every write refused as the emulator refuses it on a drive mounted
// read-only, DOS error 5.
TEST_F(MountLines, AReadOnlyMountTakesNoWrite) {
  ASSERT_EQ(mount("mount c " + at("c") + " -ro\nmount d " + at("cd") + " -t cdrom\n"), std::vector<std::string>{});
  const auto before = t.snapshot();
  EXPECT_EQ(run("COPY D:QV_READ.ME C:\\"), kDenied);
  EXPECT_EQ(services->makeDirectory("C:\\QV"), ServiceResult{ServiceError::CannotCreateDirectory});
  EXPECT_EQ(services->deleteFiles("C:KEEP.TXT"), ServiceResult{ServiceError::PermissionDenied});
  EXPECT_EQ(run("COPY C:KEEP.TXT C:\\SUB.TXT"), kDenied);
  EXPECT_EQ(t.snapshot(), before);
  EXPECT_EQ(readText(t / "c/KEEP.TXT"), "kept");
}

// -freesize and -label as the emulator works them out: megabytes in
// 16 KiB clusters (at most 65 534), kilobytes on a diskette drive, what
// atoi reads of the value; never more than the host has.
TEST_F(MountLines, FreeSizeAndLabelAreWhatTheLineSets) {
  // Other programs write beside the test: the host's free space is a
  // figure of the moment, which a small bound is always below.
  const struct {
    std::string options;
    std::optional<std::uint64_t> free;  // none: the host's
    std::optional<std::string> label;
  } cases[] = {
      {"-freesize 1", 1u << 20, std::nullopt},
      {"-freesize 250 -label tools", 250u << 20, "TOOLS"},
      {"-freesize 12MB", 12u << 20, std::nullopt},
      {"-freesize none", 0, std::nullopt},
      {"-label averyverylonglabel", std::nullopt, "AVERYVERYLO"},
      {"-t floppy -freesize 720", 720u * 1024, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(mount("mount c " + at("c") + " " + c.options + "\n"), std::vector<std::string>{});
    const std::optional<std::uint64_t> free = machine->freeBytes('C');
    ASSERT_TRUE(free);
    if (c.free) {
      EXPECT_EQ(*free, *c.free);
    } else {
      EXPECT_GT(*free, 1u << 20);
    }
    EXPECT_EQ(machine->disk('C')->label(), c.label);
  }
  // At most 65 534 clusters of 16 KiB, and never more than the host has.
  ASSERT_EQ(mount("mount c " + at("c") + " -freesize 5000\n"), std::vector<std::string>{});
  EXPECT_LE(machine->freeBytes('C'), 65534ull * 16384);
  EXPECT_GT(machine->freeBytes('C'), 1u << 20);
}

// What the emulator accepts and passes over: words after the folder, the
// options of real CD-ROM drives, an option without its value at the end.
TEST_F(MountLines, WordsTheEmulatorPassesOverArePassedOver) {
  for (const std::string& line :
       std::vector<std::string>{"mount c " + at("c") + " more words", "mount c " + at("c") + " -label",
                                "mount c " + at("c") + " -t dir -ioctl -usecd 0 -fs fat -ide",
                                std::string("mount c -pr c -nocachedir"), "mount c " + at("c") + " -t hdd"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(mount(line + "\n"), std::vector<std::string>{});
    EXPECT_EQ(machine->hostPath('C', {}), fs::canonical(t / "c"));
    EXPECT_FALSE(machine->isRemovable('C'));
    EXPECT_EQ(run("COPY KEEP.TXT K2.TXT"), kCopied);
    fs::remove(t / "c/K2.TXT");
  }
}

// The emulator's newer mount takes image files as imgmount does: a CD image,
// a CUE sheet with its BIN, a stack of diskettes.
TEST_F(MountLines, MountOverFilesMountsTheImages) {
  iso::ImageSpec spec;
  spec.volumeId = "QV";
  spec.files.push_back(iso::imageFileOf({}, "QV_READ.ME", Bytes{'c', 'd'}));
  const iso::BuiltImage cd = iso::buildImage(spec);
  writeBytes(t / "QV.ISO", cd.bytes);
  writeBytes(t / "QV.BIN", test::rawSectors(cd.bytes, iso::SectorFormat::mode1Raw));
  t.file("QV.CUE", "FILE \"qv.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  fat::ImageSpec diskette;
  diskette.files.push_back(fat::imageFileOf({}, "QV_READ.ME", Bytes{'f', 'd'}));
  writeBytes(t / "D1.IMG", fat::buildImage(diskette).bytes);
  writeBytes(t / "D2.IMG", fat::buildImage(fat::ImageSpec{}).bytes);
  for (const std::string& line :
       std::vector<std::string>{"mount d " + at("QV.ISO") + " -t iso", "mount d " + at("QV.CUE") + " -t cdrom",
                                "mount d " + at("QV.CUE"), "imgmount d " + at("QV.CUE") + " -t iso"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(mount("mount c " + at("c") + "\n" + line + "\n"), std::vector<std::string>{});
    EXPECT_EQ(run("COPY D:QV_READ.ME C:\\"), kCopied);
    EXPECT_EQ(readText(t / "c/QV_READ.ME"), "cd");
    EXPECT_EQ(run("COPY C:\\KEEP.TXT D:"), kDenied);
    EXPECT_EQ(machine->statusLine(), "D: disk 1 of 1 (F12 swaps)");
  }
  ASSERT_EQ(mount("mount c " + at("c") + "\nmount a " + at("D1.IMG") + " " + at("D2.IMG") + " -t floppy\n"),
            std::vector<std::string>{});
  EXPECT_EQ(machine->diskCount('A'), 2u);
  EXPECT_EQ(run("COPY A:QV_READ.ME C:\\"), kCopied);
  EXPECT_EQ(readText(t / "c/QV_READ.ME"), "fd");
  // A CUE sheet that cannot be used is named at start with what is wrong.
  t.file("BAD.CUE", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  EXPECT_EQ(mount("mount c " + at("c") + "\nimgmount d " + at("BAD.CUE") + " -t iso\n"),
            std::vector<std::string>{"dosbox.conf line 3 (imgmount d " + shown(at("BAD.CUE")) +
                                     " -t iso): " + shown(t / "BAD.CUE") +
                                     " names game.bin, which is not there: put game.bin beside the sheet, or mend "
                                     "the sheet's FILE line"});
}

// mount -t overlay: the drive reads through the overlay and the folder
// under it, the overlay's entries first; every write goes into the
// overlay, with the emulator's mark for a file of the folder deleted; the
// folder under it never changes.
TEST_F(MountLines, AnOverlayTakesEveryWriteAndTheFolderUnderItStays) {
  t.file("c/QV/OLD.TXT", "old");
  t.file("c/QV/DATA.TXT", "base data");
  ASSERT_EQ(
      mount("mount c " + at("c") + "\nmount d " + at("cd") + " -t cdrom\nmount c " + at("over") + " -t overlay\n"),
      std::vector<std::string>{});
  const std::set<std::string> base = [&] {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(t / "c"))
      all.insert(e.path().string() + (e.is_directory() ? "/" : readText(e)));
    return all;
  }();
  EXPECT_EQ(test::listingCells(console, *services, "C:\\QV\\*.*"),
            (std::vector<std::string>{"        .   <DIR>", "        ..  <DIR>", "DATA    .TXT", "OLD     .TXT"}));
  // A new file, a file of the folder replaced, a file of the folder
  // deleted, a new directory.
  EXPECT_EQ(run("COPY D:QV_READ.ME C:\\QV"), kCopied);
  EXPECT_EQ(readText(t / "over/QV/QV_READ.ME"), "read me");
  // Where the writes went, for the user, while the folder's files still
  // show through.
  EXPECT_EQ(machine->hostPath('C', {"QV"}), fs::canonical(t / "c/QV"));
  EXPECT_EQ(machine->disk('C')->writtenPath({"QV"}), fs::canonical(t / "over/QV"));
  EXPECT_EQ(run("COPY D:\\SUB\\INNER.TXT C:\\QV\\DATA.TXT"), kCopied);
  EXPECT_EQ(readText(t / "over/QV/DATA.TXT"), "inner");
  EXPECT_EQ(services->deleteFiles("C:\\QV\\OLD.TXT"), ServiceResult{});
  EXPECT_EQ(readText(t / "over/QV/DBOVERLAY_DEL_OLD.TXT"), "empty");
  EXPECT_EQ(services->makeDirectory("C:\\QV\\NEW"), ServiceResult{});
  EXPECT_TRUE(fs::is_directory(t / "over/QV/NEW"));
  // What the drive shows now, and what it reads.
  EXPECT_EQ(test::listingCells(console, *services, "C:\\QV\\*.*"),
            (std::vector<std::string>{"        .   <DIR>", "        ..  <DIR>", "DATA    .TXT", "NEW         <DIR>",
                                      "QV_READ .ME"}));
  EXPECT_EQ(run("COPY C:\\QV\\DATA.TXT C:\\QV\\NEW"), kCopied);
  EXPECT_EQ(readText(t / "over/QV/NEW/DATA.TXT"), "inner");
  EXPECT_EQ(services->listFiles("C:\\QV\\OLD.TXT"), ServiceResult{ServiceError::FileNotFound});
  EXPECT_EQ(services->deleteFiles("C:\\QV\\OLD.TXT"), ServiceResult{ServiceError::FileNotFound});
  // A file written again after it was deleted is back, its mark gone.
  EXPECT_EQ(run("COPY D:QV_READ.ME C:\\QV\\OLD.TXT"), kCopied);
  EXPECT_FALSE(fs::exists(t / "over/QV/DBOVERLAY_DEL_OLD.TXT"));
  // A directory whose every entry lies in the overlay is its host folder
  // there (QV: each file of the folder's is replaced or deleted now); the
  // root, where KEEP.TXT is the folder's, is the folder's.
  EXPECT_EQ(machine->hostPath('C', {"QV", "NEW"}), fs::canonical(t / "over/QV/NEW"));
  EXPECT_EQ(machine->hostPath('C', {"QV"}), fs::canonical(t / "over/QV"));
  EXPECT_EQ(machine->hostPath('C', {}), fs::canonical(t / "c"));
  // The folder under the overlay is as it was.
  std::set<std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(t / "c"))
    after.insert(e.path().string() + (e.is_directory() ? "/" : readText(e)));
  EXPECT_EQ(after, base);
}

TEST_F(MountLines, AnOverlayTheEmulatorWouldNotLayIsNamed) {
  const std::string c = "mount c " + at("c") + "\n";
  const struct {
    std::string lines, problem;
  } cases[] = {
      {"mount e " + at("over") + " -t overlay\n" + c,
       "line 2: mount e " + shown(at("over")) +
           " -t overlay (an overlay lies over a drive mounted before it: mount e first)"},
      {c + "mount c " + at("nowhere") + " -t overlay\n",
       "dosbox.conf line 3 (mount c " + shown(at("nowhere")) + " -t overlay): the overlay folder " +
           shown(t / "nowhere") + " does not exist: make it, as the emulator needs it too"},
      {c + "mount c " + at("c") + " -t overlay\n",
       "dosbox.conf line 3 (mount c " + shown(at("c")) + " -t overlay): the overlay folder " + shown(t / "c") +
           " is the drive's own folder: name another folder to take the drive's writes"},
      {"mount c " + at("c") + "\nmount d " + at("cd") + " -t cdrom\nmount d " + at("over") + " -t overlay\n",
       "line 4: mount d " + shown(at("over")) +
           " -t overlay (an overlay lies over a folder, and D: is mounted on line 3 as no folder)"},
      // One inside the other: the drive would show the overlay in itself,
      // and a write into that would land in the folder below.
      {c + "mount c " + at("c/CHANGES") + " -t overlay\n", "the overlay folder " + shown(t / "c" / "CHANGES") +
                                                               " lies inside the drive's folder " + shown(t / "c") +
                                                               ": name a folder outside it to take the drive's writes"},
      {c + "mount c \"" + t.path().string() + "\" -t overlay\n",
       "the overlay folder " + shown(t.path()) + " holds the drive's folder " + shown(t / "c") +
           ": name a folder outside it to take the drive's writes"},
  };
  t.folder("c/CHANGES");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lines);
    const std::vector<std::string> problems = mount(k.lines);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(k.problem), std::string::npos) << problems[0];
  }
}

}  // namespace
}  // namespace qv
