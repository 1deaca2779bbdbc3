#include <gtest/gtest.h>

#include <optional>

#include "dialogue/exits.h"
#include "flow/steps.h"
#include "tests/flow/dialogue_screens.h"

namespace qv::test {
namespace {

const std::string kReenterQuestion = "Do you want to re-enter the information ( Y or N ) [Y] ";
const std::string kNewSummary = " Install Quennoral Vistrak on DRIVE ";
const std::string kUpgradeSummary = " Previous version was INSTALLED on ";
const std::string kNamed = " in a DIRECTORY named ";

// Directory entry and confirmation over a cleared screen; the outcome when
// confirmation returned.
struct Confirmed {
  RunResult run;
  std::optional<StepOutcome> outcome;
};

Confirmed runConfirmation(InstallerHarness& h, bool upgrading = false) {
  h.state().textBg = 1;
  h.state().upgrading = upgrading;
  h.state().targetDrive = "C:";
  h.state().indent = std::string(9, ' ');
  Confirmed result;
  result.run = h.runSteps([&](InstallState& s, Console& c, DiskServices&) {
    c.clearScreen();
    enterDirectoryName(s, c);
    result.outcome = confirmSelections(s, c);
  });
  return result;
}

TEST(Confirmation, FieldShowsTheFirstLevelAndTheSummaryTheWholeName) {
  InstallerHarness h;
  h.console().type("\\money\\qv\r");
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows({
        {13, rowWith(10, "For file organization, I recommend the program be installed in")},
        {14, rowWith(10, "its own subdirectory on the C: drive. The default name for the")},
        {15, rowWith(10, "directory is `\\QV' although you may assign any name you desire")},
        {16, rowWith(10, "Directory name examples:      \\QV  or  \\MONEY\\QV  or  \\ANYNAME")},
        {17, rowWith({{10, kDirectoryLabel}, {47, "\\MONEY"}})},
        {19, rowWith(9, kNewSummary + "C:" + kNamed + "\\MONEY\\QV ")},
        {21, rowWith(10, kCorrectQuestion)},
    }));
    EXPECT_TRUE(regionIs(h, 17, 1, 18, 80, kColourNormal));  // the field is gone
    EXPECT_TRUE(regionIs(h, 19, 1, 19, 8, kColourNormal));
    EXPECT_TRUE(regionIs(h, 19, 9, 19, 78, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 19, 79, 19, 80, kColourNormal));
    EXPECT_TRUE(regionIs(h, 20, 1, 21, 57, kColourNormal));
    EXPECT_TRUE(regionIs(h, 21, 58, 21, 58, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 21, 59, 25, 80, kColourNormal));
    c.type("y");
  });
  const Confirmed r = runConfirmation(h);
  ASSERT_TRUE(r.run.returned());
  EXPECT_EQ(r.outcome, StepOutcome::Continue);
  EXPECT_EQ(h.row(21), rowWith({{10, kCorrectQuestion}, {58, "y"}}));
  EXPECT_TRUE(regionIs(h, 21, 58, 21, 58, kColourNormal));
  EXPECT_EQ(h.row(22), rowWith(1, ""));
}

TEST(Confirmation, SummaryLineWrapsByPiecesOnceTheNameIsTooLong) {
  struct Case {
    bool upgrading;
    std::string dir;
    std::string row19;
    std::string row20;
  };
  const std::string d11 = "\\ABCDEFGHIJ", d12 = "\\ABCDEFGHIJK", d13 = "\\ABCDEFGHIJKL";
  const Case cases[] = {
      {false, d11, kNewSummary + "C:" + kNamed + d11 + " ", ""},
      {false, d12, kNewSummary + "C:" + kNamed + d12, " "},
      {false, d13, kNewSummary + "C:" + kNamed, d13 + " "},
      {true, d12, kUpgradeSummary + "C:" + kNamed + d12 + " ", ""},
      {true, d13, kUpgradeSummary + "C:" + kNamed + d13, " "},
      {true, d13 + "M", kUpgradeSummary + "C:" + kNamed, d13 + "M "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE((k.upgrading ? "upgrade " : "new ") + k.dir);
    InstallerHarness h;
    h.console().type(k.dir + "\r\r");
    ASSERT_TRUE(runConfirmation(h, k.upgrading).run.returned());
    EXPECT_EQ(h.row(19), rowWith(9, k.row19));
    EXPECT_EQ(h.row(20), rowWith(1, k.row20));
    EXPECT_TRUE(regionIs(h, 19, 9, 19, static_cast<int>(8 + k.row19.size()), kColourHighlight));
    if (!k.row20.empty()) {
      EXPECT_TRUE(regionIs(h, 20, 1, 20, static_cast<int>(k.row20.size()), kColourHighlight));
    }
    EXPECT_TRUE(regionIs(h, 20, static_cast<int>(k.row20.size()) + 1, 20, 80, kColourNormal));
  }
}

TEST(Confirmation, AnswersLeadOnBackOrOut) {
  struct Case {
    const char* keys;
    std::optional<StepOutcome> outcome;  // nullopt: the run ends
    int failureRow;
  };
  const Case cases[] = {
      {"Y", StepOutcome::Continue, 0},
      {"y", StepOutcome::Continue, 0},
      {"\r", StepOutcome::Continue, 0},
      {"NY", StepOutcome::BackToTargetDrive, 0},
      {"ny", StepOutcome::BackToTargetDrive, 0},
      {"N\r", StepOutcome::BackToTargetDrive, 0},
      {"nn", std::nullopt, 23},
      {"\x1b", std::nullopt, 14},
      {"N\x1b", std::nullopt, 14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(k.keys)));
    InstallerHarness h;
    SimulatedConsole& c = h.console();
    c.type("\r");  // the default directory
    for (char answer : std::string(k.keys)) {
      // Keys neither question takes come first each time.
      c.type("1a z");
      c.pressExtended(59);
      c.pressExtended(80);
      c.type(std::string(1, answer));
    }
    if (!k.outcome) c.type("!");  // the end banner's key
    const Confirmed r = runConfirmation(h);
    EXPECT_EQ(r.outcome, k.outcome);
    EXPECT_EQ(c.waits(), 0);
    if (k.outcome) {
      EXPECT_TRUE(r.run.returned());
    } else {
      EXPECT_TRUE(r.run.ended);
      EXPECT_EQ(r.run.status, kExitCancelled);
      EXPECT_EQ(h.row(k.failureRow).substr(17, 11), kFailureLine.substr(0, 11));
      EXPECT_TRUE(regionIs(h, k.failureRow, 18, k.failureRow, 28, kColourHighlight));
    }
  }
}

TEST(Confirmation, NoThenNoEndsOnRow23UnderTheEndBanner) {
  InstallerHarness h;
  h.console().type("\rnN");
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_EQ(h.row(21), rowWith({{10, kCorrectQuestion}, {58, "n"}}));
    // The banner covers the middle of the re-enter question and of the
    // failure line; their ends stay on either side.
    EXPECT_EQ(h.row(22), rowWith({{10, kReenterQuestion}, {65, "N"}, {28, kBannerTop}}));
    EXPECT_EQ(h.row(23), rowWith({{18, kFailureLine}, {29, kBannerBottom}}));
    EXPECT_TRUE(regionIs(h, 22, 10, 22, 27, kColourNormal));
    EXPECT_TRUE(regionIs(h, 22, 28, 22, 55, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 22, 56, 22, 80, kColourNormal));
    EXPECT_TRUE(regionIs(h, 23, 18, 23, 64, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 23, 65, 23, 80, kColourNormal));
    c.type("x");
  });
  const Confirmed r = runConfirmation(h);
  EXPECT_TRUE(r.run.ended);
  EXPECT_FALSE(r.outcome.has_value());
}

TEST(Confirmation, ReturnIsNotEchoedAndLeavesTheHighlightedCell) {
  InstallerHarness h;
  h.console().type("\rN\r");
  const Confirmed r = runConfirmation(h);
  EXPECT_EQ(r.outcome, StepOutcome::BackToTargetDrive);
  EXPECT_EQ(h.row(21), rowWith({{10, kCorrectQuestion}, {58, "N"}}));
  EXPECT_EQ(h.row(22), rowWith(10, kReenterQuestion));
  EXPECT_TRUE(regionIs(h, 22, 65, 22, 65, kColourHighlight));
}

TEST(Confirmation, LongestNameRunsThroughWithoutLosingTheQuestion) {
  // A 256-character name wraps field and summary over several rows; the
  // question still stands on row 21 and answers.
  InstallerHarness h;
  h.console().type(std::string(255, 'q') + "\r");
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_EQ(h.console().text(21, 10, 48), kCorrectQuestion);
    EXPECT_TRUE(regionIs(h, 21, 58, 21, 58, kColourHighlight));
    EXPECT_EQ(h.row(23), rowWith(1, std::string(16, 'Q') + " "));
    c.type("Y");
  });
  EXPECT_EQ(runConfirmation(h).outcome, StepOutcome::Continue);
}

}  // namespace
}  // namespace qv::test
