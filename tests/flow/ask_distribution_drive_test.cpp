#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "flow/check_first_archive.h"
#include "flow/steps.h"
#include "tests/flow/dialogue_screens.h"

namespace qv::test {
namespace {

RunResult runDistribution(InstallerHarness& h, bool upgrading = false) {
  h.state().textBg = 1;
  h.state().upgrading = upgrading;
  return h.runSteps([](InstallState& s, Console& c, DiskServices& d) { askDistributionDrive(s, c, d); });
}

TEST(DistributionDrive, QuestionScreenAndTheListingOfAFoundArchive) {
  InstallerHarness h;
  h.putArchives();
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(titlePanel(), {{9, rowWith(10, kDistributionQuestion)}})));
    EXPECT_TRUE(regionIs(h, 9, 1, 9, 71, kColourNormal));
    EXPECT_TRUE(regionIs(h, 9, 72, 9, 72, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 3, 25, 7, 57, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 10, 1, 25, 80, kColourNormal));
    c.pressReturn();
  });
  EXPECT_TRUE(runDistribution(h).returned());
  EXPECT_EQ(h.state().distDrive, "A:");
  EXPECT_EQ(h.state().driveKey, 'A');
  // The presence probe listed the archive under the question; the answer
  // cell stays a highlighted blank.
  EXPECT_EQ(h.row(10).substr(0, 12), "QUENVIS1.EXE");
  EXPECT_NE(h.row(11).find("Bytes free"), std::string::npos);
  EXPECT_TRUE(regionIs(h, 9, 72, 9, 72, kColourHighlight));
  EXPECT_EQ(h.row(9), rowWith(10, kDistributionQuestion));
}

TEST(DistributionDrive, UpgradeShowsTheWarningBox) {
  InstallerHarness h;
  h.putArchives();
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(warningBox(), {{9, rowWith(10, kDistributionQuestion)}})));
    EXPECT_TRUE(regionIs(h, 2, 12, 7, 70, kColourHighlight));
    c.type("a");
  });
  EXPECT_TRUE(runDistribution(h, true).returned());
  EXPECT_EQ(h.state().distDrive, "A:");
}

TEST(DistributionDrive, LettersInEitherCaseAndOtherKeysIgnored) {
  struct Case {
    const char* keys;
    const char* drive;
  };
  for (const Case& k : {Case{"\r", "A:"}, Case{"b", "B:"}, Case{"C", "C:"}, Case{"h", "H:"}, Case{"I9ixZ\th", "H:"}}) {
    SCOPED_TRACE(testing::PrintToString(std::string(k.keys)));
    InstallerHarness h;
    h.addDrive('B');
    h.addDrive('H');
    for (char letter : {'A', 'B', 'C', 'H'}) InstallerHarness::putArchive(h.driveFolder(letter), "QUENVIS1.EXE");
    h.console().pressExtended(59);
    h.console().pressExtended(72);
    h.console().type(k.keys);
    EXPECT_TRUE(runDistribution(h).returned());
    EXPECT_EQ(h.state().distDrive, k.drive);
    EXPECT_EQ(h.console().waits(), 0);
  }
}

TEST(DistributionDrive, EscapeEndsAtOnceWithoutLookingAtTheDisk) {
  InstallerHarness h;
  h.console().type("\x1b");
  h.atWait(1, [&](SimulatedConsole& c) {
    // No listing and no report: the archive is not even there.
    EXPECT_TRUE(h.screenShows(with(titlePanel(), {{9, rowWith(10, kDistributionQuestion)},
                                                  {14, rowWith(18, kFailureLine)},
                                                  {22, rowWith(28, kBannerTop)},
                                                  {23, rowWith(29, kBannerBottom)}})));
    EXPECT_TRUE(regionIs(h, 14, 18, 14, 64, kColourHighlight));
    c.pressEscape();
  });
  const RunResult r = runDistribution(h);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
  EXPECT_TRUE(h.state().distDrive.empty());
}

TEST(DistributionDrive, MissingFirstArchiveIsReportedAlikeForEveryCause) {
  struct Case {
    const char* name;
    const char* keys;
    const char* drive;
  };
  // B: has its door open, C: is an empty hard disk, E: is no drive at all,
  // and with the archive only on D: the default A: is still the drive named.
  for (const Case& k : {Case{"door open", "b", "B:"}, Case{"empty drive", "c", "C:"}, Case{"no such drive", "E", "E:"},
                        Case{"archive elsewhere", "\r", "A:"}}) {
    SCOPED_TRACE(k.name);
    InstallerHarness h;
    h.addRemovableDrive('B', 1, {1});
    InstallerHarness::putArchive(h.addDrive('D'), "QUENVIS1.EXE");
    h.console().type(k.keys);
    h.atWait(1, [&](SimulatedConsole& c) {
      EXPECT_TRUE(
          h.screenShows(with(with(titlePanel(), {{9, rowWith(10, kDistributionQuestion)}}), unableToLocate(k.drive))));
      EXPECT_TRUE(regionIs(h, 12, 1, 15, 80, kColourNormal));
      EXPECT_TRUE(regionIs(h, 16, 18, 16, 64, kColourHighlight));
      c.type("\r");
    });
    const RunResult r = runDistribution(h);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(h.state().distDrive, k.drive);
  }
}

TEST(DistributionDrive, ReportNamesTheLastTwelveCharactersOfThePath) {
  InstallerHarness h;
  h.state().textBg = 1;
  h.console().type("\r");
  const RunResult r = h.runSteps([](InstallState& s, Console& c, DiskServices& d) {
    c.clearScreen();
    checkFirstArchive(s, c, d, "C:\\SUB\\QUENVIS1.EXE", "C:");
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(h.row(12), rowWith(21, "Unable to locate QUENVIS1.EXE on drive C:"));
}

}  // namespace
}  // namespace qv::test
