/*
 * Drives the opening questions of the installer with scripted keys and checks the screen text, the
 * colours and the state they leave. A test registers callbacks for numbered waits, then starts the
 * run; a callback looks at the screen while the program waits for a key and supplies the next
 * ones. Keys typed before the run are used up without a wait, so they shift which question wait 1
 * means. The order under test is colour question, probe of drive A, continue question, upgrade
 * question.
 */
#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "flow/steps.h"
#include "tests/flow/dialogue_screens.h"

namespace qv::test {
namespace {

// The trailing blank counts: 46 characters from column 18 end at column 63, so the answer cell is
// column 64. Changing the text moves the cell that the colour checks name.
const std::string kColourQuestion = "Are you using a color monitor  ( Y or N ) [Y] ";
// 63 characters from column 9 end at column 71, which puts the answer cell at column 72.
const std::string kUpgradeQuestion = "Are you UPGRADING from an EARLIER version of QV ( Y or N ) [N] ";

// Keyed by screen row, with the starting column in rowWith. Row 14 is left out because it must be
// blank until Escape puts the failure line there.
std::map<int, std::string> firstScreen() {
  return {{12, rowWith(18, kColourQuestion)},
          {15, rowWith(18, "A default response is shown in the [ ] brackets")},
          {16, rowWith(20, "Press RETURN to accept the default response")},
          {18, rowWith(9, "For example, press enter to accept `Y' if you have a color monitor")},
          {20, rowWith(10, "You may use the ESCAPE key to exit any time during installation")}};
}

// Runs the opening step alone, so returned() means that it handed control back and ended means
// that it stopped the installation itself.
RunResult runOpening(InstallerHarness& h) {
  return h.runSteps([](InstallState& s, Console& c, DiskServices& d) { showOpeningScreens(s, c, d); });
}

TEST(OpeningScreens, FirstScreenInStartColoursAndEscapeEndsTheRunOverIt) {
  InstallerHarness h;
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(firstScreen()));
    // Nothing has set a colour yet: 7 on 0 everywhere but the answer cell.
    EXPECT_TRUE(regionIs(h, 1, 1, 11, 80, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 12, 1, 12, 63, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 12, 64, 12, 64, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 12, 65, 25, 80, kMonoNormal));
    c.pressEscape();
  });
  // Escape does not end the run at once: the failure line and banner are drawn over the question,
  // then one more key is awaited.
  h.atWait(2, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(
        with(firstScreen(),
             {{14, rowWith(18, kFailureLine)}, {22, rowWith(28, kBannerTop)}, {23, rowWith(29, kBannerBottom)}})));
    EXPECT_TRUE(regionIs(h, 14, 18, 14, 64, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 12, 64, 12, 64, kMonoHighlight));  // the answer cell stays
    EXPECT_TRUE(regionIs(h, 22, 28, 22, 55, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 23, 29, 23, 54, kMonoHighlight));
    c.pressExtended(59);  // any key ends it, an extended one too
  });
  // Goes through run() instead of runOpening, so it also proves that this question is the first
  // thing a run waits on.
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
}

TEST(OpeningScreens, NewInstallationInColourWithoutExpandedCopy) {
  InstallerHarness h;
  // Return takes the default Y, which is why the next screen is already in colour.
  h.atWait(1, [](SimulatedConsole& c) { c.pressReturn(); });
  h.atWait(2, [&](SimulatedConsole& c) {
    // The probe's listing found nothing; rows 19 to 23 stay blank.
    EXPECT_TRUE(h.screenShows(compressionNotice()));
    EXPECT_TRUE(regionIs(h, 1, 1, 2, 80, kColourNormal));
    EXPECT_TRUE(regionIs(h, 3, 25, 7, 57, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 3, 1, 7, 24, kColourNormal));
    EXPECT_TRUE(regionIs(h, 8, 1, 16, 80, kColourNormal));
    EXPECT_TRUE(regionIs(h, 17, 1, 17, 62, kColourNormal));
    EXPECT_TRUE(regionIs(h, 17, 63, 17, 63, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 18, 1, 25, 80, kColourNormal));
    c.pressReturn();
  });
  h.atWait(3, [&](SimulatedConsole& c) {
    // Return is not echoed: the continue cell keeps its highlighted blank.
    EXPECT_TRUE(h.screenShows(with(compressionNotice(), {{19, rowWith(9, kUpgradeQuestion)}})));
    EXPECT_TRUE(regionIs(h, 17, 63, 17, 63, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 19, 9, 19, 71, kColourNormal));
    EXPECT_TRUE(regionIs(h, 19, 72, 19, 72, kColourHighlight));
    c.pressReturn();
  });
  EXPECT_TRUE(runOpening(h).returned());
  EXPECT_EQ(h.state().textFg, 7);
  EXPECT_EQ(h.state().textBg, 1);
  // An empty drive that answers gives fileFound false with driveReady true; both are needed to
  // tell it from the drive that does not answer.
  EXPECT_FALSE(h.state().fileFound);
  EXPECT_TRUE(h.state().driveReady);
  EXPECT_FALSE(h.state().upgrading);
}

TEST(OpeningScreens, ExpandedCopyShowsTheNoticeAndYesStillContinues) {
  InstallerHarness h;
  InstallerHarness::writeFile(h.driveFolder('A') / "QVCONVRT.FXP", "expanded");
  // This Return is queued ahead and answers the colour question, so wait 1 below is the continue
  // question.
  h.console().type("\r");
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(compressionNotice(), expandedCopyNotice())));
    EXPECT_TRUE(regionIs(h, 19, 1, 23, 80, kColourNormal));
    c.type("y");
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    // The notice is gone before the upgrade question; the y is echoed.
    EXPECT_TRUE(h.screenShows(with(compressionNotice(), {{17, rowWith({{8, kContinueQuestion}, {63, "y"}})},
                                                         {19, rowWith(9, kUpgradeQuestion)}})));
    // The echoed y is drawn in the normal colour and replaces the highlighted blank.
    EXPECT_TRUE(regionIs(h, 17, 63, 17, 63, kColourNormal));
    c.type("n");
  });
  EXPECT_TRUE(runOpening(h).returned());
  EXPECT_TRUE(h.state().fileFound);
}

TEST(OpeningScreens, ProbeOfADriveThatDoesNotAnswerShowsTheNotice) {
  InstallerHarness h;
  h.removeDrive('A');
  // Two slots, the second with its door open: the drive starts on the first, and one swap leaves
  // it with no disk.
  const auto disks = h.addRemovableDrive('A', 2, {2});
  h.setHostCwd(disks[0]);
  h.atWait(1, [&](SimulatedConsole& c) {
    // The swap has to come before Return, since the probe runs as soon as the colour question is
    // answered.
    h.machine().swapDisk('A');  // the door is opened before the probe
    c.pressReturn();
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(compressionNotice(), expandedCopyNotice())));
    // The first Return continues and the second takes the default N for the upgrade, so no third
    // wait occurs.
    c.type("\r\r");
  });
  EXPECT_TRUE(runOpening(h).returned());
  // A drive that does not answer counts as a find, so the notice appears; only driveReady shows
  // the difference.
  EXPECT_TRUE(h.state().fileFound);
  EXPECT_FALSE(h.state().driveReady);
}

TEST(OpeningScreens, NoToContinueEndsOnRow19AfterTheNoticeIsBlanked) {
  InstallerHarness h;
  InstallerHarness::writeFile(h.driveFolder('A') / "QVCONVRT.FXP", "expanded");
  h.console().type("\rN");
  // Both answers were queued, so the first wait is the one at the end banner. Of the notice in
  // rows 19 to 23 only the failure line and banner may remain.
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(with(compressionNotice(), {{17, rowWith({{8, kContinueQuestion}, {63, "N"}})},
                                                         {19, rowWith(18, kFailureLine)},
                                                         {22, rowWith(28, kBannerTop)},
                                                         {23, rowWith(29, kBannerBottom)}})));
    EXPECT_TRUE(regionIs(h, 19, 18, 19, 64, kColourHighlight));
    c.type(" ");
  });
  const RunResult r = runOpening(h);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
}

TEST(OpeningScreens, EscapeAtTheLaterQuestionsEndsOnRow14) {
  // One Return leads to the continue question, two lead to the upgrade question; Escape follows in
  // each case.
  for (const char* keys : {"\r\x1b", "\r\r\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(keys)));
    InstallerHarness h;
    h.console().type(keys);
    h.atWait(1, [&](SimulatedConsole& c) {
      // Single rows are compared because the rest of the screen differs between the two cases.
      EXPECT_EQ(h.row(14), rowWith(18, kFailureLine));
      EXPECT_TRUE(regionIs(h, 14, 18, 14, 64, kColourHighlight));
      EXPECT_EQ(h.row(22), rowWith(28, kBannerTop));
      c.type("x");
    });
    const RunResult r = runOpening(h);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, kExitCancelled);
  }
}

TEST(OpeningScreens, AnswersSetColoursAndUpgradeAndOtherKeysAreIgnored) {
  struct Case {
    const char* colour;
    const char* upgrade;
    int textBg;
    bool upgrading;
  };
  // Both letter cases are covered for each question, and the last case takes both defaults: colour
  // gives background 1, and upgrading stays false.
  for (const Case& k : {Case{"n", "Y", 0, true}, Case{"N", "y", 0, true}, Case{"y", "n", 1, false},
                        Case{"Y", "N", 1, false}, Case{"\r", "\r", 1, false}}) {
    SCOPED_TRACE(std::string("colour ") + testing::PrintToString(std::string(k.colour)) + ", upgrade " +
                 testing::PrintToString(std::string(k.upgrade)));
    InstallerHarness h;
    // Before each answer: digits, letters outside Y/N and extended keys.
    SimulatedConsole& c = h.console();
    c.type("1x");
    c.pressExtended(59);
    c.pressExtended(72);
    c.type(k.colour);
    c.type("5q\t");
    c.pressExtended(80);
    // Answers the continue question; the keys queued around it must be skipped by the question
    // that reads them.
    c.type("Y");
    c.type("0z");
    c.pressExtended(68);
    c.type(k.upgrade);
    EXPECT_TRUE(runOpening(h).returned());
    EXPECT_EQ(h.state().textBg, k.textBg);
    EXPECT_EQ(h.state().upgrading, k.upgrading);
    // No wait means that the queued keys were enough, and none pending means that all were read.
    // Had an ignored key passed as an answer, later keys would be left over.
    EXPECT_EQ(c.waits(), 0);
    EXPECT_EQ(c.pendingKeys(), 0u);
  }
}

TEST(OpeningScreens, MonochromeUsesBlackBackground) {
  InstallerHarness h;
  h.console().type("n");
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows(compressionNotice()));
    EXPECT_TRUE(regionIs(h, 1, 1, 2, 80, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 3, 25, 7, 57, kMonoHighlight));
    EXPECT_TRUE(regionIs(h, 8, 1, 16, 80, kMonoNormal));
    EXPECT_TRUE(regionIs(h, 17, 63, 17, 63, kMonoHighlight));
    // Return accepts the continue question and y answers the upgrade question, both from this one
    // callback.
    c.type("\ry");
  });
  EXPECT_TRUE(runOpening(h).returned());
  EXPECT_EQ(h.state().textBg, 0);
  EXPECT_TRUE(h.state().upgrading);
  // The upgrade answer is not echoed: its cell stays a highlighted blank.
  EXPECT_EQ(h.row(19), rowWith(9, kUpgradeQuestion));
  EXPECT_TRUE(regionIs(h, 19, 9, 19, 71, kMonoNormal));
  EXPECT_TRUE(regionIs(h, 19, 72, 19, 72, kMonoHighlight));
}

}  // namespace
}  // namespace qv::test
