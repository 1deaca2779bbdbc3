// Directory preparation on real temporary drives: making and entering the
// levels of a new installation with its recovery menu, and locating the
// earlier version when upgrading.
#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "tests/flow/installation_support.h"

namespace qv::test {
namespace {

std::string currentPlace(InstallerHarness& h) {
  const char drive = h.machine().currentDrive();
  return std::string(1, drive) + ":" + h.machine().currentDirectoryText(drive);
}

TEST(NewInstallationDirectory, MakesAndEntersEachLevel) {
  struct Case {
    std::string dir;
    std::vector<std::string> existing;  // host folders under C: made beforehand
    std::string folder;                 // the host folder that must exist afterwards
  } cases[] = {
      {"\\QV", {}, "QV"},
      {"\\MONEY\\QV", {"MONEY"}, "MONEY/QV"},
      {"\\MONEY\\QV", {"MONEY/QV"}, "MONEY/QV"},  // both refused makes pass without a word
      {"\\AB\\CD\\EF", {}, "AB/CD/EF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    InstallerHarness h;
    for (const std::string& f : c.existing) fs::create_directories(h.driveFolder('C') / f);
    const Prepared p = prepare(h, c.dir);
    ASSERT_TRUE(p.run.returned());
    EXPECT_EQ(p.outcome, StepOutcome::Continue);
    EXPECT_TRUE(fs::is_directory(h.driveFolder('C') / c.folder));
    EXPECT_EQ(currentPlace(h), "C:" + c.dir);
    EXPECT_TRUE(h.screenShows(with(titlePanel(), {{10, rowWith(9, "Creating directory " + c.dir + " on drive C:")}})));
    EXPECT_TRUE(h.regionHas(3, 25, 7, 57, kBg, kFg));
    EXPECT_TRUE(h.regionHas(8, 1, 25, 80, kFg, kBg));
  }
}

// \QV exists: the message and the menu; whatever the choice, \QV is entered
// first, and only then the choice is acted on.
TEST(NewInstallationDirectory, ExistingSingleLevelOffersTheThreeChoices) {
  for (char choice : {'1', '2', '3'}) {
    SCOPED_TRACE(choice);
    InstallerHarness h;
    fs::create_directories(h.driveFolder('C') / "QV");
    InstallerHarness::writeFile(h.driveFolder('C') / "QV" / "OLD.DAT", "kept");
    h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_TRUE(
          h.screenShows(with(with(titlePanel(), threeChoiceMenu("\\QV")),
                             {{14, rowWith(9, "The directory \\QV already exists OR could NOT be created.")}})));
      EXPECT_EQ(con.screen().cursorRow(), 20);
      EXPECT_EQ(con.screen().cursorCol(), 43);
      EXPECT_TRUE(h.regionHas(20, 42, 20, 42, kBg, kFg));  // the answer cell
      con.type("\x1b");                                    // ignored, as are extended keys and 4
      con.pressExtended(59);
      con.type("4");
      con.type(std::string(1, choice));
      con.type(" ");  // for the end banner after choice 3
    });
    const Prepared p = prepare(h, "\\QV");
    EXPECT_EQ(currentPlace(h), "C:\\QV");
    EXPECT_EQ(fileText(h.driveFolder('C') / "QV" / "OLD.DAT"), "kept");
    if (choice == '3') {
      EXPECT_TRUE(p.run.ended);
      EXPECT_EQ(p.run.status, kExitCancelled);
      EXPECT_TRUE(h.screenShows(withFailureAt(titlePanel(), 18)));
      continue;
    }
    ASSERT_TRUE(p.run.returned());
    EXPECT_EQ(p.outcome, choice == '1' ? StepOutcome::BackToTargetDrive : StepOutcome::Continue);
    EXPECT_TRUE(h.screenShows(titlePanel()));  // rows 14 to 21 blanked
  }
}

// \A\B\C\D on an empty drive: \A and \A\B are made; the make of C\D is refused
// silently; entering it fails and shows the menu alone over the screen.
TEST(NewInstallationDirectory, DeepNameThatCannotBeEnteredShowsTheMenuAlone) {
  InstallerHarness h;
  const Rows creating = with(titlePanel(), {{10, rowWith(9, "Creating directory \\A\\B\\C\\D on drive C:")}});
  h.atWait(1, [&](SimulatedConsole& con) {
    EXPECT_TRUE(h.screenShows(with(creating, threeChoiceMenu("\\A"))));
    con.type("2");
  });
  const Prepared p = prepare(h, "\\A\\B\\C\\D");
  ASSERT_TRUE(p.run.returned());
  EXPECT_EQ(p.outcome, StepOutcome::Continue);
  EXPECT_EQ(currentPlace(h), "C:\\A\\B");
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "A" / "B"), std::set<std::string>{});
  EXPECT_TRUE(h.screenShows(creating));
}

// A file named QV stands where the directory should be: the make is refused
// (menu, 3) and so is the enter (menu again, 2); the last answer counts.
TEST(NewInstallationDirectory, TwoFailuresInOneSequenceTheLastChoiceCounts) {
  InstallerHarness h;
  InstallerHarness::writeFile(h.driveFolder('C') / "QV", "a file, not a directory");
  h.atWait(1, [](SimulatedConsole& con) { con.type("3"); });
  h.atWait(2, [&](SimulatedConsole& con) {
    // The second menu stands over the blanked first one, with no message.
    EXPECT_TRUE(h.screenShows(with(titlePanel(), threeChoiceMenu("\\QV"))));
    con.type("2");
  });
  const Prepared p = prepare(h, "\\QV");
  ASSERT_TRUE(p.run.returned());
  EXPECT_EQ(p.outcome, StepOutcome::Continue);
  EXPECT_EQ(currentPlace(h), "C:\\");
  EXPECT_EQ(fileText(h.driveFolder('C') / "QV"), "a file, not a directory");
}

TEST(UpgradeDirectory, TellsTheEarlierKindByItsRunTimeFile) {
  struct Case {
    std::vector<std::string> files;
    bool foxprun;
  } cases[] = {
      {{"FOXPRUN.EXE", "FOXPRORT.EXE"}, true},
      {{"FOXPRUN.EXE"}, true},
      {{"FOXPRORT.EXE"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front());
    InstallerHarness h;
    for (const std::string& f : c.files) InstallerHarness::writeFile(h.driveFolder('C') / "MONEY" / "QV" / f, "x");
    const Prepared p = prepare(h, "\\MONEY\\QV", true);
    ASSERT_TRUE(p.run.returned());
    EXPECT_EQ(p.outcome, StepOutcome::Continue);
    EXPECT_EQ(h.state().foxprunPresent, c.foxprun);
    EXPECT_TRUE(h.state().foxprortPresent);
    EXPECT_EQ(currentPlace(h), "C:\\MONEY\\QV");
    EXPECT_TRUE(h.screenShows(warningBox()));  // the probe's listing is cleared
  }
}

TEST(UpgradeDirectory, NeitherRunTimeFileShowsTheNoticeAndEnds) {
  InstallerHarness h;
  InstallerHarness::writeFile(h.driveFolder('C') / "QV" / "QV.BAT", "x");
  const Rows notice = wrongDirectoryNotice();
  h.atWait(1, [&](SimulatedConsole& con) {
    EXPECT_TRUE(h.screenShows(notice));
    EXPECT_TRUE(h.regionHas(16, 15, 16, 57, kBg, kFg));
    EXPECT_TRUE(h.regionHas(12, 11, 15, 80, kFg, kBg));
    con.type("x ");  // the notice's key, then the banner's
  });
  const Prepared p = prepare(h, "\\QV", true);
  EXPECT_TRUE(p.run.ended);
  EXPECT_EQ(p.run.status, 1);
  EXPECT_TRUE(h.screenShows(withFailureAt(notice, 14)));
  EXPECT_TRUE(fs::exists(h.driveFolder('C') / "QV" / "QV.BAT"));
}

TEST(UpgradeDirectory, DirectoryThatCannotBeEnteredOffersTwoChoices) {
  for (char choice : {'1', '2'}) {
    SCOPED_TRACE(choice);
    InstallerHarness h;
    const Rows menu = locateRecoveryMenu("\\OLDQV");
    h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_TRUE(h.screenShows(menu));
      EXPECT_TRUE(h.regionHas(20, 40, 20, 40, kBg, kFg));
      con.type(
          "\x1b"
          "3");  // ignored
      con.type(std::string(1, choice) + " ");
    });
    const Prepared p = prepare(h, "\\OLDQV", true);
    EXPECT_EQ(h.state().menuChoice, choice);
    if (choice == '1') {
      ASSERT_TRUE(p.run.returned());
      EXPECT_EQ(p.outcome, StepOutcome::BackToTargetDrive);
      EXPECT_TRUE(h.screenShows(menu));  // nothing blanked
    } else {
      EXPECT_TRUE(p.run.ended);
      EXPECT_EQ(p.run.status, kExitCancelled);
      EXPECT_TRUE(h.screenShows(withFailureAt(menu, 18)));
    }
  }
}

// A target drive that cannot be made current: nothing may happen on the drive
// that stayed current (here the distribution's A:, which holds a \QV with an
// earlier version in it, the worst case). A new installation shows the
// interpreter's complaint, the directory message and the three-choice menu;
// 2 tries the drive again, 1 goes back to the target drive, 3 ends the run.
TEST(TargetDriveNotCurrent, NewInstallationMakesNothingAnywhere) {
  const Rows screen = with(with(titlePanel(), threeChoiceMenu("\\QV")),
                           {{12, rowWith(9, "Invalid drive specification")},
                            {14, rowWith(9, "The directory \\QV already exists OR could NOT be created.")}});
  for (const std::string keys : {"21", "3 "}) {
    SCOPED_TRACE(keys);
    InstallerHarness h;
    h.putArchives();
    InstallerHarness::writeFile(h.driveFolder('A') / "QV" / "FOXPRUN.EXE", "on the distribution");
    const std::string before = treeOf(h.root());
    int menus = 0;
    h.onEveryWait([&](SimulatedConsole& con) {
      EXPECT_TRUE(h.screenShows(screen));
      con.type(std::string(1, keys[static_cast<std::size_t>(menus++)]));
      if (keys[1] == ' ') con.type(" ");
    });
    presetRun(h.state(), "\\QV");
    h.state().targetDrive = "E:";
    Prepared p;
    p.run = runInstallSteps(
        h, [&](InstallState& s, Console& c, DiskServices& d) { p.outcome = prepareDirectory(s, c, d); });
    EXPECT_EQ(treeOf(h.root()), before);
    EXPECT_EQ(currentPlace(h), "A:\\");
    if (keys == "21") {
      EXPECT_EQ(menus, 2);
      ASSERT_TRUE(p.run.returned());
      EXPECT_EQ(p.outcome, StepOutcome::BackToTargetDrive);
    } else {
      EXPECT_TRUE(p.run.ended);
      EXPECT_EQ(p.run.status, kExitCancelled);
    }
  }
}

// A drive with no disk in it: "put it there anyway" after a disk has gone in
// makes the directory on that disk.
TEST(TargetDriveNotCurrent, ChoiceTwoTriesTheDriveAgain) {
  InstallerHarness h;
  const auto disks = h.addRemovableDrive('B', 2, {1});
  h.atWait(1, [&](SimulatedConsole& con) {
    EXPECT_EQ(h.row(12), rowWith(9, "Not ready reading drive B"));
    EXPECT_EQ(h.row(14), rowWith(9, "The directory \\QV already exists OR could NOT be created."));
    h.machine().swapDisk('B');
    con.type("2");
  });
  presetRun(h.state(), "\\QV");
  h.state().targetDrive = "B:";
  Prepared p;
  p.run =
      runInstallSteps(h, [&](InstallState& s, Console& c, DiskServices& d) { p.outcome = prepareDirectory(s, c, d); });
  ASSERT_TRUE(p.run.returned());
  EXPECT_EQ(p.outcome, StepOutcome::Continue);
  EXPECT_EQ(currentPlace(h), "B:\\QV");
  EXPECT_TRUE(fs::is_directory(disks[1] / "QV"));
  EXPECT_TRUE(h.screenShows(with(titlePanel(), {{10, rowWith(9, "Creating directory \\QV on drive B:")}})));
}

// An upgrade: the locate message and its menu; nothing on A: is entered or
// deleted, though A: holds a \QV with FOXPRUN.EXE.
TEST(TargetDriveNotCurrent, UpgradeShowsTheLocateMenu) {
  InstallerHarness h;
  InstallerHarness::writeFile(h.driveFolder('A') / "QV" / "FOXPRUN.EXE", "on the distribution");
  const std::string before = treeOf(h.root());
  h.atWait(1, [&](SimulatedConsole& con) {
    Rows menu = locateRecoveryMenu("\\QV");
    menu[14] = rowWith(9, "Unable to locate directory \\QV on the E: drive.");
    EXPECT_TRUE(h.screenShows(menu));
    con.type("2 ");
  });
  presetRun(h.state(), "\\QV", true);
  h.state().targetDrive = "E:";
  Prepared p;
  p.run = runInstallSteps(h, [&](InstallState& s, Console& c, DiskServices& d) {
    p.outcome = prepareDirectory(s, c, d);
    removePreviousVersion(s, d);
  });
  EXPECT_TRUE(p.run.ended);
  EXPECT_EQ(p.run.status, kExitCancelled);
  EXPECT_EQ(treeOf(h.root()), before);
  EXPECT_EQ(currentPlace(h), "A:\\");
}

}  // namespace
}  // namespace qv::test
