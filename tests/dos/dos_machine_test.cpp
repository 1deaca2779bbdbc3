#include "dos/dos_machine.h"
#include "disks/host_disks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "host/host_folder.h"
#include "tests/support/links.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<DosMachine> makeMachine(const MachineConfig& config) {
  std::string error;
  auto machine = DosMachine::create(config, hostDisks(), error);
  EXPECT_TRUE(machine) << error;
  return machine;
}

TEST(DosMachineSetup, WorkingDirectoryChoosesDriveAndDirectory) {
  test::TempFolder c;
  c.folder("Qv/data");
  c.folder("NESTED");
  // D: lies inside C:: the deeper folder wins.
  const auto machine = makeMachine({{{'c', {c.path()}, false}, {'D', {c / "NESTED"}, false}}, c / "Qv/data"});
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->currentDrive(), 'C');
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV\\DATA");
  EXPECT_EQ(machine->currentDirectoryText('D'), "\\");

  const auto nested = makeMachine({{{'C', {c.path()}, false}, {'D', {c / "NESTED"}, false}}, c / "NESTED"});
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->currentDrive(), 'D');
  EXPECT_EQ(nested->currentDirectoryText('C'), "\\");
}

TEST(DosMachineSetup, ErrorsSayWhatToFix) {
  test::TempFolder c;
  test::TempFolder elsewhere;
  c.folder("Long Folder Name");
  struct Case {
    MachineConfig config;
    std::string says;
  };
  const Case cases[] = {
      {{{{'C', {c.path()}, false}}, elsewhere.path()}, "is on no DOS drive"},
      {{{{'A', {elsewhere / "DISK1.IMG", elsewhere / "DISK2.IMG"}, true}, {'C', {c.path()}, false}}, elsewhere.path()},
       "the first disk of drive A:, " + (elsewhere / "DISK1.IMG").string() + ", does not exist, and"},
      {{{{'C', {c.path()}, false}}, c / "Long Folder Name"}, "has no DOS 8.3 name"},
      {{{{'C', {c.path()}, false}, {'c', {elsewhere.path()}, false}}, c.path()}, "configured twice"},
      {{{{'1', {c.path()}, false}}, c.path()}, "not a letter"},
      {{{{'C', {}, false}}, c.path()}, "has no folder"},
      {{{}, c.path()}, "no drives"},
  };
  for (const Case& t : cases) {
    std::string error;
    EXPECT_FALSE(DosMachine::create(t.config, hostDisks(), error));
    EXPECT_NE(error.find(t.says), std::string::npos) << error;
  }
}

class DosMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.folder("QV/Data");
    c.folder("Other");
    c.file("QV/readme.txt");
    c.folder("QV/LONGDIRE");
    test::makeFolderLink(outside.path(), c / "ESCAPE");
    a1.file("QUENVIS1.EXE");
    a2.folder("SUB");
    machine =
        makeMachine({{{'A', {a1.path(), "", a2.path(), a1 / "MISSING"}, true}, {'C', {c.path()}, false}}, c / "QV"});
    ASSERT_TRUE(machine);
  }
  test::TempFolder outside, c, a1, a2;
  std::unique_ptr<DosMachine> machine;
};

TEST_F(DosMachineTest, LocatesDosPaths) {
  ASSERT_TRUE(machine->setCurrentDirectory('A', {}));
  struct Case {
    const char* path;
    DosFault fault;
    const char* full;  // DOS text of what was located
    bool wildcard;
  };
  const Case cases[] = {
      {"", DosFault::None, "C:\\QV", false},
      {"C:", DosFault::None, "C:\\QV", false},
      {"README.TXT", DosFault::None, "C:\\QV\\README.TXT", false},
      {"data\\x.txt", DosFault::None, "C:\\QV\\DATA\\X.TXT", false},
      {"\\", DosFault::None, "C:\\", false},
      {"\\qv\\", DosFault::None, "C:\\QV", false},
      {"..", DosFault::None, "C:\\", false},
      {"..\\..\\..\\..\\OTHER", DosFault::None, "C:\\OTHER", false},  // ".." at the root stays there
      {"NOSUCH\\..\\DATA\\.", DosFault::None, "C:\\QV\\DATA", false},
      {"LONGDIRECTORY\\LONGFILENAME.TEXT", DosFault::None, "C:\\QV\\LONGDIRE\\LONGFILE.TEX", false},
      {"c:\\qv\\*.*", DosFault::None, "C:\\QV\\*.*", true},
      {"A:QUENVIS1.EXE", DosFault::None, "A:\\QUENVIS1.EXE", false},
      {"Q:FILE", DosFault::NoSuchDrive, "", false},
      {"1:FILE", DosFault::InvalidName, "", false},
      {"D*TA\\X", DosFault::InvalidName, "", false},  // wildcards only in the last element
      {"DATA\\\\X", DosFault::InvalidName, "", false},
      {"DATA/X", DosFault::InvalidName, "", false},
      {"A B", DosFault::InvalidName, "", false},
      {"A\tB", DosFault::InvalidName, "", false},
      {"\xc3\xa9T\xc3\xa9", DosFault::InvalidName, "", false},
      {"A:B:C", DosFault::InvalidName, "", false},
      {"NOSUCH\\X", DosFault::PathNotFound, "", false},
      {"README.TXT\\X", DosFault::PathNotFound, "", false},  // a file is no directory
      {"\\ESCAPE\\X", DosFault::PathNotFound, "", false},    // a link is not there for DOS
      {"\\ESCAPE", DosFault::None, "C:\\ESCAPE", false},     // (only the last element, not looked up)
  };
  for (const Case& t : cases) {
    const DosLocation loc = machine->locate(t.path);
    EXPECT_EQ(loc.fault, t.fault) << t.path;
    if (loc.ok()) {
      EXPECT_EQ(loc.fullText(), t.full) << t.path;
      EXPECT_EQ(loc.wildcard, t.wildcard) << t.path;
      const std::optional<fs::path> folder = machine->hostPath(loc.drive, loc.dirs);
      ASSERT_TRUE(folder) << t.path;
      EXPECT_TRUE(fs::is_directory(*folder)) << t.path;
      const auto inside = [&](const test::TempFolder& d) { return folder->string().rfind(d.path().string(), 0) == 0; };
      EXPECT_TRUE(inside(c) || inside(a1)) << t.path;
    }
  }
  std::string longPath;
  for (int i = 0; i < 8; ++i) longPath += "\\ABCDEFGH";  // 72 characters of directories
  EXPECT_EQ(machine->locate(longPath + "\\X").fault, DosFault::PathTooLong);
}

TEST_F(DosMachineTest, EachDriveKeepsItsOwnDirectory) {
  ASSERT_TRUE(machine->setCurrentDrive('a'));
  EXPECT_EQ(machine->currentDrive(), 'A');
  EXPECT_FALSE(machine->setCurrentDrive('Q'));
  EXPECT_EQ(machine->currentDrive(), 'A');
  // C: keeps \QV while A: is current; a drive-relative name uses it.
  EXPECT_EQ(machine->locate("C:DATA").fullText(), "C:\\QV\\DATA");
  EXPECT_EQ(machine->locate("QUENVIS1.EXE").fullText(), "A:\\QUENVIS1.EXE");
  EXPECT_FALSE(machine->setCurrentDirectory('C', {"NOSUCH"}));
  EXPECT_FALSE(machine->setCurrentDirectory('C', {"ESCAPE"}));
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV");
}

TEST_F(DosMachineTest, FoldersOpenOnlyAlongRealDirectoriesOfTheDrive) {
  const auto open = [&](const std::vector<std::string>& dirs) {
    DosFault fault = DosFault::None;
    return machine->openDirectory('C', dirs, fault);
  };
  const DosLocation loc = machine->locate("DATA\\X.TXT");
  ASSERT_TRUE(loc.ok());
  {
    // The folder opened is the drive's: a file put there shows in it.
    c.file("QV/Data/MARKER");
    const auto data = open(loc.dirs);
    ASSERT_TRUE(data);
    const auto entries = host::listFolder(data->hostFolder());
    ASSERT_TRUE(entries);
    EXPECT_TRUE(std::any_of(entries->begin(), entries->end(), [](const host::Entry& e) { return e.name == "MARKER"; }));
  }
  // The folder is swapped for a link to a folder off the drive after it was
  // located: the walk stops there instead of following it.
  outside.folder("Data");
  fs::rename(c / "QV", c / "MOVED");
  test::makeFolderLink(outside.path(), c / "QV");
  EXPECT_FALSE(open(loc.dirs));
  EXPECT_FALSE(open({"ESCAPE"}));
  EXPECT_FALSE(open({"MOVED", "README.TXT"}));  // a file is no folder
  EXPECT_TRUE(open({"MOVED", "DATA"}));
}

TEST_F(DosMachineTest, RemovableDriveCyclesThroughItsDisks) {
  EXPECT_EQ(machine->statusLine(), "A: disk 1 of 4 (F12 swaps)");
  EXPECT_TRUE(machine->isReady('A'));
  EXPECT_EQ(machine->locate("A:QUENVIS1.EXE").fault, DosFault::None);

  machine->swapDisk();  // the empty entry: door open
  EXPECT_EQ(machine->statusLine(), "A: no disk (F12 swaps)");
  EXPECT_FALSE(machine->isReady('A'));
  EXPECT_EQ(machine->locate("A:QUENVIS1.EXE").fault, DosFault::NotReady);
  EXPECT_FALSE(machine->freeBytes('A'));

  machine->swapDisk('A');
  EXPECT_EQ(machine->statusLine(), "A: disk 3 of 4 (F12 swaps)");
  ASSERT_TRUE(machine->setCurrentDirectory('A', {"SUB"}));
  machine->swapDisk('A');  // a folder that does not exist: no disk either
  EXPECT_EQ(machine->statusLine(), "A: no disk (F12 swaps)");
  EXPECT_EQ(machine->currentDirectoryText('A'), "\\");  // a disk change goes back to the root
  machine->swapDisk('A');
  EXPECT_EQ(machine->diskIndex('A'), 0u);  // after the last, the first again
  EXPECT_TRUE(machine->isReady('A'));

  machine->swapDisk('C');  // a fixed drive has no stack
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV");
  EXPECT_GT(machine->freeBytes('C').value_or(0), 0u);
}

TEST(DosMachineDiskKeys, F12SwapsTheSelectedDriveWhichFollowsTheLastUse) {
  test::TempFolder t;
  t.folder("b1");
  t.folder("b2");
  t.folder("d1");
  const auto machine = makeMachine(
      {{{'C', {t.path()}, false}, {'D', {t / "d1", t / "d2"}, true}, {'B', {t / "b1", t / "b2", t / "b3"}, true}},
       t.path()});
  ASSERT_TRUE(machine);
  const std::string keys = "  F12 swaps [ ], Shift+F12 or Ctrl+\\ selects";
  // Before any use: the lowest-lettered removable drive.
  EXPECT_EQ(machine->selectedDrive(), 'B');
  EXPECT_EQ(machine->statusLine(), "[B: disk 1 of 3]  D: disk 1 of 2" + keys);
  machine->swapDisk();
  EXPECT_EQ(machine->diskIndex('B'), 1u);
  EXPECT_EQ(machine->diskIndex('D'), 0u);

  // A look at D: (a listing, a probe, a drive switch) selects it; a fixed
  // drive and the status line itself do not count.
  EXPECT_EQ(machine->locate("D:QUENVIS2.EXE").fault, DosFault::None);
  EXPECT_EQ(machine->selectedDrive(), 'D');
  EXPECT_TRUE(machine->isReady('C'));
  EXPECT_EQ(machine->statusLine(), "B: disk 2 of 3  [D: disk 1 of 2]" + keys);
  EXPECT_EQ(machine->selectedDrive(), 'D');
  machine->swapDisk();
  EXPECT_EQ(machine->diskIndex('D'), 1u);
  EXPECT_EQ(machine->statusLine(), "B: disk 2 of 3  [D: no disk]" + keys);

  // By hand: the next removable drive, after the last the first.
  machine->selectNextDrive();
  EXPECT_EQ(machine->selectedDrive(), 'B');
  machine->selectNextDrive();
  EXPECT_EQ(machine->selectedDrive(), 'D');
  machine->selectNextDrive();
  machine->swapDisk();
  EXPECT_EQ(machine->diskIndex('B'), 2u);
  EXPECT_EQ(machine->statusLine(), "[B: no disk]  D: no disk" + keys);
}

TEST(DosMachineDiskKeys, OneRemovableDriveOrNoneNamesOnlyWhatTheKeysDo) {
  test::TempFolder t;
  const auto one = makeMachine({{{'A', {t / "a1", t / "a2"}, true}, {'C', {t.path()}, false}}, t.path()});
  ASSERT_TRUE(one);
  one->selectNextDrive();  // nothing else to select
  EXPECT_EQ(one->selectedDrive(), 'A');
  EXPECT_EQ(one->statusLine(), "A: no disk (F12 swaps)");
  const auto none = makeMachine({{{'C', {t.path()}, false}}, t.path()});
  ASSERT_TRUE(none);
  none->selectNextDrive();
  none->swapDisk();
  EXPECT_EQ(none->selectedDrive(), 0);
  EXPECT_EQ(none->statusLine(), "");
}

TEST(DosMachineStatusLine, NotesFollowTheRemovableDrives) {
  test::TempFolder t;
  DriveConfig c{'C', {t.path()}, false, true, "C: ~/.local/share/qv-install/C"};
  auto machine = makeMachine({{c}, t.path()});
  EXPECT_EQ(machine->statusLine(), "C: ~/.local/share/qv-install/C");
  machine = makeMachine({{{'A', {t / "a1", t / "a2"}, true}, c}, t.path()});
  EXPECT_EQ(machine->statusLine(), "A: no disk (F12 swaps)  C: ~/.local/share/qv-install/C");
  c.statusNote = "C: /" + std::string(100, 'x');
  machine = makeMachine({{c}, t.path()});
  EXPECT_EQ(machine->statusLine().size(), 80u);
  // After another, a note that does not fit whole is left out.
  DriveConfig d{'D', {t / "d"}, false, false, "D: /" + std::string(60, 'y')};
  c.statusNote = "C: /hdd.img";
  std::filesystem::create_directories(t / "d");
  machine = makeMachine({{{'A', {t / "a1", t / "a2"}, true}, c, d}, t.path()});
  EXPECT_EQ(machine->statusLine(), "A: no disk (F12 swaps)  C: /hdd.img");
}

}  // namespace
}  // namespace qv
