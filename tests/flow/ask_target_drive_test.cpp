#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "flow/steps.h"
#include "tests/flow/dialogue_screens.h"

namespace qv::test {
namespace {

RunResult runTarget(InstallerHarness& h, bool upgrading, int textBg = 1) {
  h.state().textBg = textBg;
  h.state().upgrading = upgrading;
  h.state().distDrive = "A:";
  return h.runSteps([](InstallState& s, Console& c, DiskServices& d) { askTargetDrive(s, c, d); });
}

std::map<int, std::string> targetScreen(const std::map<int, std::string>& panel, const std::string& question) {
  return with(panel, {{9, rowWith(10, kDistributionQuestion + "A:")},
                      {11, rowWith(10, question)},
                      {12, rowWith(10, " Press ESC to EXIT ")}});
}

TEST(TargetDrive, NewInstallationScreenAndTheDriveSwitchesThatFollow) {
  InstallerHarness h;
  h.addDrive('D');
  h.setHostCwd(h.driveFolder('C'));  // the run started on C:
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(targetScreen(titlePanel(), kNewTargetQuestion)));
    EXPECT_TRUE(regionIs(h, 8, 1, 11, 71, kColourNormal));
    EXPECT_TRUE(regionIs(h, 3, 25, 7, 57, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 11, 72, 11, 72, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 12, 1, 12, 9, kColourNormal));
    EXPECT_TRUE(regionIs(h, 12, 10, 12, 28, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 12, 29, 25, 80, kColourNormal));
    c.type("d");
  });
  EXPECT_TRUE(runTarget(h, false).returned());
  EXPECT_EQ(h.state().targetDrive, "D:");
  EXPECT_EQ(h.state().indent, std::string(9, ' '));
  // Both switches ran quietly: the distribution drive is current again.
  EXPECT_EQ(h.machine().currentDrive(), 'A');
  EXPECT_TRUE(h.screenShows(
      with(targetScreen(titlePanel(), kNewTargetQuestion), {{12, rowWith(10, " You selected drive D: ")}})));
  EXPECT_TRUE(regionIs(h, 12, 10, 12, 32, kColourHighlight));
  EXPECT_TRUE(regionIs(h, 12, 33, 12, 80, kColourNormal));
  EXPECT_TRUE(regionIs(h, 11, 72, 11, 72, kColourHighlight));  // not echoed
}

TEST(TargetDrive, InterpreterComplaintAboutAMissingDriveLandsOnRow13Column10) {
  InstallerHarness h;
  h.console().type("e");
  EXPECT_TRUE(runTarget(h, false).returned());
  EXPECT_EQ(h.state().targetDrive, "E:");
  EXPECT_EQ(h.row(12), rowWith(10, " You selected drive E: "));
  EXPECT_EQ(h.row(13), rowWith(10, "Invalid drive specification"));
  EXPECT_EQ(h.row(14), rowWith(1, ""));
  EXPECT_EQ(h.machine().currentDrive(), 'A');
}

TEST(TargetDrive, UpgradeAsksForTheEarlierVersionAndSwitchesNothing) {
  InstallerHarness h;
  h.setHostCwd(h.driveFolder('C'));
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(targetScreen(warningBox(), kUpgradeTargetQuestion)));
    EXPECT_TRUE(regionIs(h, 2, 12, 7, 70, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 12, 10, 12, 28, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 11, 72, 11, 72, kMonoHighlight));
    c.type("G");
  });
  EXPECT_TRUE(runTarget(h, true, 0).returned());
  EXPECT_EQ(h.state().targetDrive, "G:");
  EXPECT_EQ(h.machine().currentDrive(), 'C');
  EXPECT_TRUE(h.screenShows(
      with(targetScreen(warningBox(), kUpgradeTargetQuestion), {{12, rowWith(10, " You selected drive G: ")}})));
}

TEST(TargetDrive, OnlyCToGAndEscapeAnswer) {
  struct Case {
    const char* keys;
    const char* drive;  // nullptr: the run ends
  };
  for (const Case& k :
       {Case{"\rABH1a9 c", "C:"}, Case{"\rhg", "G:"}, Case{"f", "F:"}, Case{"E", "E:"}, Case{"\rb\x1b", nullptr}}) {
    SCOPED_TRACE(testing::PrintToString(std::string(k.keys)));
    InstallerHarness h;
    h.console().pressExtended(59);
    h.console().pressExtended(77);
    h.console().type(k.keys);
    if (k.drive) {
      EXPECT_TRUE(runTarget(h, true).returned());
      EXPECT_EQ(h.state().targetDrive, k.drive);
      EXPECT_EQ(h.console().waits(), 0);
    } else {
      h.atWait(1, [&](SimulatedConsole& c) {
        EXPECT_EQ(h.row(14), rowWith(18, kFailureLine));
        EXPECT_TRUE(regionIs(h, 14, 18, 14, 64, kColourHighlight));
        EXPECT_EQ(h.row(12), rowWith(10, " Press ESC to EXIT "));
        EXPECT_EQ(h.row(22), rowWith(28, kBannerTop));
        c.type("q");
      });
      const RunResult r = runTarget(h, false);
      EXPECT_TRUE(r.ended);
      EXPECT_EQ(r.status, kExitCancelled);
      EXPECT_TRUE(h.state().targetDrive.empty());
    }
  }
}

}  // namespace
}  // namespace qv::test
