// The dialogue as one run: the ways back to the target drive, an upgrade in
// monochrome, and keys typed before the questions appear.
#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "tests/flow/dialogue_screens.h"

namespace qv::test {
namespace {

std::map<int, std::string> newTargetScreen() {
  return with(titlePanel(), {{9, rowWith(10, kDistributionQuestion + "A:")},
                             {11, rowWith(10, kNewTargetQuestion)},
                             {12, rowWith(10, " Press ESC to EXIT ")}});
}

// The target drive screen of an upgrade; with a drive chosen, the directory
// entry under it.
std::map<int, std::string> upgradeTargetScreen(const std::string& chosen = "") {
  std::map<int, std::string> rows = with(warningBox(), {{9, rowWith(10, kDistributionQuestion + "A:")},
                                                        {11, rowWith(10, kUpgradeTargetQuestion)},
                                                        {12, rowWith(10, " Press ESC to EXIT ")}});
  if (chosen.empty()) return rows;
  return with(rows, {{12, rowWith(10, " You selected drive " + chosen + " ")},
                     {14, rowWith(10, "Enter DIRECTORY name where the previous version of QV was installed")}});
}

std::map<int, std::string> newAdvice(const std::string& drive) {
  return {{13, rowWith(10, "For file organization, I recommend the program be installed in")},
          {14, rowWith(10, "its own subdirectory on the " + drive + " drive. The default name for the")},
          {15, rowWith(10, "directory is `\\QV' although you may assign any name you desire")},
          {16, rowWith(10, "Directory name examples:      \\QV  or  \\MONEY\\QV  or  \\ANYNAME")}};
}

TEST(DialogueFlow, ReenteringTwiceAsksTargetDirectoryAndConfirmationThreeTimes) {
  InstallerHarness h;
  h.putArchives();
  h.addDrive('D');
  h.console().type("\r\r\r\r");  // colour, continue, no upgrade, distribution A:
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(newTargetScreen()));
    c.type("c\\one\r");
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    EXPECT_TRUE(
        h.screenShows(with(with(newTargetScreen(), newAdvice("C:")),
                           {{12, rowWith(10, " You selected drive C: ")},
                            {17, rowWith({{10, kDirectoryLabel}, {47, "\\ONE"}})},
                            {19, rowWith(9, " Install Quennoral Vistrak on DRIVE C: in a DIRECTORY named \\ONE ")},
                            {21, rowWith(10, kCorrectQuestion)}})));
    EXPECT_TRUE(regionIs(h, 19, 9, 19, 73, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 21, 58, 21, 58, kColourHighlight));
    c.type("NY");
  });
  h.atWait(3, [&](SimulatedConsole& c) {
    // A fresh screen with the first distribution answer; back on A:.
    EXPECT_TRUE(h.screenShows(newTargetScreen()));
    EXPECT_EQ(h.machine().currentDrive(), 'A');
    c.type("d\\two\\three\rn\r");
  });
  h.atWait(4, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(newTargetScreen()));
    c.type("e\rnn");  // E: is no drive: the switch complains, the dialogue goes on
  });
  h.atWait(5, [&](SimulatedConsole& c) {
    EXPECT_EQ(h.row(14), rowWith(10, "its own subdirectory on the E: drive. The default name for the"));
    EXPECT_EQ(h.row(17), rowWith({{10, kDirectoryLabel}, {47, "\\QV"}}));
    EXPECT_EQ(h.row(19), rowWith(9, " Install Quennoral Vistrak on DRIVE E: in a DIRECTORY named \\QV "));
    EXPECT_EQ(h.row(23), rowWith({{18, kFailureLine}, {29, kBannerBottom}}));
    c.type(" ");
  });
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
  EXPECT_EQ(h.console().waits(), 5);
}

TEST(DialogueFlow, UpgradeInMonochromeUpToTheConfirmation) {
  InstallerHarness h;
  h.putArchives();
  h.console().type("n\ry");  // monochrome, continue, upgrade
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(warningBox(), {{9, rowWith(10, kDistributionQuestion)}})));
    EXPECT_TRUE(regionIs(h, 1, 1, 1, 80, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 2, 1, 7, 11, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 2, 12, 7, 70, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 9, 72, 9, 72, kMonoHighlight));
    c.pressReturn();
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(upgradeTargetScreen()));
    EXPECT_TRUE(regionIs(h, 1, 1, 1, 80, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 2, 12, 7, 70, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 12, 10, 12, 28, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 11, 72, 11, 72, kMonoHighlight));
    c.type("c");
  });
  h.atWait(3, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(upgradeTargetScreen("C:"),
                                   {{16, rowWith({{10, kDirectoryLabel}, {47, "\\QV" + std::string(22, ' ')}})}})));
    EXPECT_TRUE(regionIs(h, 16, 47, 16, 71, kMonoHighlight));
    c.type("old\\qv\r");
  });
  h.atWait(4, [&](SimulatedConsole& c) {
    EXPECT_TRUE(
        h.screenShows(with(upgradeTargetScreen("C:"),
                           {{16, rowWith({{10, kDirectoryLabel}, {47, "\\OLD"}})},
                            {19, rowWith(9, " Previous version was INSTALLED on C: in a DIRECTORY named \\OLD\\QV ")},
                            {21, rowWith(10, kCorrectQuestion)}})));
    EXPECT_TRUE(regionIs(h, 13, 1, 18, 80, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 19, 9, 19, 75, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 21, 58, 21, 58, kMonoHighlight));
    // No drive switch in an upgrade: nothing under the selected drive.
    EXPECT_EQ(h.machine().currentDrive(), 'A');
    c.type("nn ");
  });
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
}

TEST(DialogueFlow, ReenteringAnUpgradeKeepsItAnUpgrade) {
  InstallerHarness h;
  h.putArchives();
  h.addDrive('D');
  h.setHostCwd(h.driveFolder('C'));       // started from C:, so a drive switch would show
  h.console().type("\r\ry\rc\\old\rNy");  // colour, continue, upgrade, A:, C:, \OLD, re-enter
  h.atWait(1, [&](SimulatedConsole& c) {
    // The second pass: the warning box, the earlier version's question and
    // the distribution drive as first answered; no switch ran.
    EXPECT_TRUE(h.screenShows(upgradeTargetScreen()));
    EXPECT_TRUE(regionIs(h, 2, 12, 7, 70, kColourHighlight));
    EXPECT_EQ(h.machine().currentDrive(), 'C');
    c.type("d\\prev\r");
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    EXPECT_TRUE(
        h.screenShows(with(upgradeTargetScreen("D:"),
                           {{16, rowWith({{10, kDirectoryLabel}, {47, "\\PREV"}})},
                            {19, rowWith(9, " Previous version was INSTALLED on D: in a DIRECTORY named \\PREV ")},
                            {21, rowWith(10, kCorrectQuestion)}})));
    EXPECT_EQ(h.machine().currentDrive(), 'C');
    c.type("\x1b ");
  });
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
  EXPECT_EQ(h.row(14),
            rowWith({{10, "Enter DIRECTORY name where the previous version of QV was installed"}, {18, kFailureLine}}));
}

TEST(DialogueFlow, KeysTypedAheadAnswerEachQuestionAsItComes) {
  InstallerHarness h;
  h.putArchives();
  // The whole dialogue and the end banner's key, before anything is shown.
  h.console().type("\r\r\r\rf\\typed\\ahead\rnn\x1b");
  h.addDrive('F');
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
  EXPECT_EQ(h.console().waits(), 0);
  EXPECT_EQ(h.row(19), rowWith(9, " Install Quennoral Vistrak on DRIVE F: in a DIRECTORY named \\TYPED\\AHEAD "));
  EXPECT_EQ(h.row(23), rowWith({{18, kFailureLine}, {29, kBannerBottom}}));
}

}  // namespace
}  // namespace qv::test
