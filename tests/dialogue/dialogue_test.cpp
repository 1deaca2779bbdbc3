#include <gtest/gtest.h>

#include "console/key_recorder.h"
#include "console/key_replay.h"
#include "console/simulated_console.h"
#include "dialogue/dialogue.h"
#include "dialogue/exits.h"

namespace qv {
namespace {

class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    con.setTextMode();
    state.textBg = 1;
    setNormal(state, con);
    con.clearScreen();
  }
  // Runs an action that should end the run; returns the exit status.
  template <typename F>
  int endsRun(F action) {
    try {
      action();
    } catch (const RunEnded& end) {
      return end.status;
    }
    ADD_FAILURE() << "the run did not end";
    return -1;
  }
  InstallState state;
  SimulatedConsole con;
};

TEST_F(DialogueTest, AskYesNoIgnoresEverythingButItsKeys) {
  con.pressExtended(59);  // F1
  con.pressExtended(72);  // Up
  con.type("0123ABXZabxz\t ");
  con.type("n");
  con.moveCursor(21, 58);
  askYesNo(state, con);
  EXPECT_EQ(state.lastKey, 'n');
  EXPECT_EQ(con.pendingKeys(), 0u);
  // The answer cell is a highlighted blank and normal colours are current again.
  EXPECT_EQ(con.cellAt(21, 58), (Cell{' ', 1, 7}));
  EXPECT_EQ(con.screen().foreground(), 7);
  EXPECT_EQ(con.screen().background(), 1);
  EXPECT_EQ(con.screen().cursorCol(), 59);
}

TEST_F(DialogueTest, AskKeyReturnsTheFirstKeyOfItsSet) {
  con.type("\x1b\r9123");
  con.moveCursor(20, 42);
  EXPECT_EQ(askKey(state, con, {'1', '2', '3'}), '1');
  EXPECT_EQ(con.pollKey(), "2");  // nothing after the answer is taken
}

TEST_F(DialogueTest, EscapeAtAYesNoQuestionPrintsTheFailureLineAndTheBanner) {
  con.moveCursor(12, 8);
  con.printText("Continue with the installation of QV  ( Y or N ) [Y] ");
  con.moveCursor(17, 63);
  con.type(
      "\x1b"
      "x");
  EXPECT_EQ(endsRun([&] { askYesNo(state, con); }), kExitCancelled);
  EXPECT_EQ(con.text(14, 18, 47), " Program installation was ** NOT ** successful ");
  EXPECT_TRUE(con.regionHas(14, 18, 14, 64, 1, 7));
  EXPECT_EQ(con.cellAt(14, 17), (Cell{' ', 7, 1}));
  EXPECT_EQ(con.cellAt(14, 65), (Cell{' ', 7, 1}));
  EXPECT_EQ(con.cellAt(17, 63), (Cell{' ', 1, 7}));  // the answer cell stays
  EXPECT_EQ(con.text(22, 28, 28), " --==> END OF INSTALL <==-- ");
  EXPECT_EQ(con.text(23, 29, 26), " Press any key to EXIT !! ");
  EXPECT_TRUE(con.regionHas(22, 28, 22, 55, 1, 7));
  EXPECT_TRUE(con.regionHas(23, 29, 23, 54, 1, 7));
  EXPECT_EQ(con.screen().cursorRow(), 1);
  EXPECT_EQ(con.screen().cursorCol(), 1);
}

TEST_F(DialogueTest, EndBannerOverAFailureLineOnRow23) {
  const std::string question = "Do you want to re-enter the information ( Y or N ) [Y] ";
  con.moveCursor(22, 10);
  con.printText(question);
  con.type("\r");
  EXPECT_EQ(endsRun([&] { reportFailure(state, con, 23, 18); }), kExitFailed);
  const std::string failure = " Program installation was ** NOT ** successful ";
  EXPECT_EQ(con.text(23, 18, 11), failure.substr(0, 11));  // columns 18 to 28
  EXPECT_EQ(con.text(23, 29, 26), " Press any key to EXIT !! ");
  EXPECT_EQ(con.text(23, 55, 10), failure.substr(37, 10));  // columns 55 to 64
  EXPECT_EQ(con.text(22, 10, 18), question.substr(0, 18));  // columns 10 to 27
  EXPECT_EQ(con.text(22, 28, 28), " --==> END OF INSTALL <==-- ");
  EXPECT_EQ(con.text(22, 56, 9), question.substr(46, 9));  // columns 56 to 64
  EXPECT_TRUE(con.regionHas(23, 18, 23, 64, 1, 7));
}

TEST_F(DialogueTest, TheEndBannerTakesAnyKeyAndTypeAhead) {
  for (bool extended : {false, true}) {
    SimulatedConsole sim;
    sim.setTextMode();
    if (extended) {
      sim.pressExtended(80);
    } else {
      sim.type("\x1b");
    }
    int status = -1;
    try {
      finishInstall(state, sim);
    } catch (const RunEnded& end) {
      status = end.status;
    }
    EXPECT_EQ(status, kExitCompleted);
    EXPECT_EQ(sim.pendingKeys(), 0u);
    EXPECT_EQ(sim.waits(), 0);  // a key typed ahead answers without a wait
  }
}

TEST_F(DialogueTest, EchoAnswerWritesTheLetterOrMovesOnForReturn) {
  con.moveCursor(17, 63);
  showAnswerCell(state, con);
  echoAnswer(con, 17, 63, 'Y');
  EXPECT_EQ(con.cellAt(17, 63), (Cell{'Y', 7, 1}));
  EXPECT_EQ(con.screen().cursorRow(), 18);
  EXPECT_EQ(con.screen().cursorCol(), 1);

  con.moveCursor(21, 58);
  showAnswerCell(state, con);
  echoAnswer(con, 21, 58, 13);
  EXPECT_EQ(con.cellAt(21, 58), (Cell{' ', 1, 7}));
  EXPECT_EQ(con.screen().cursorRow(), 23);
  EXPECT_EQ(con.screen().cursorCol(), 1);
}

TEST_F(DialogueTest, BlankRowsLeavesTheColumnsAroundUntouched) {
  for (int r = 21; r <= 23; ++r) {
    con.moveCursor(r, 1);
    con.printText(std::string(80, '#'));
  }
  setHighlight(state, con);
  blankRows(con, 21, 10, 65, 3);
  for (int r = 21; r <= 23; ++r) {
    EXPECT_EQ(con.rowText(r), std::string(9, '#') + std::string(65, ' ') + std::string(6, '#')) << r;
    EXPECT_TRUE(con.regionHas(r, 10, r, 74, 1, 7));
    EXPECT_TRUE(con.regionHas(r, 1, r, 9, 7, 1));
  }
  EXPECT_EQ(con.screen().cursorRow(), 24);
  EXPECT_EQ(con.screen().cursorCol(), 1);
}

TEST_F(DialogueTest, WaitAnyKeySleepsUntilAKeyArrives) {
  int idles = 0;
  con.onIdle([&](SimulatedConsole& c) {
    ++idles;
    c.pressExtended(59);
  });
  waitAnyKey(con);
  EXPECT_EQ(idles, 1);
}

// Each primitive tells the console which keys its question takes: a recording
// keeps only those, and a replay refuses the others instead of ignoring them.
TEST_F(DialogueTest, QuestionsTellWhichKeysTheyTakeToRecordingsAndReplays) {
  std::string file;
  KeyRecorder recorder([&](std::string_view text) { file += text; });
  con.setKeyObserver(&recorder);
  con.pressExtended(59);  // F1, ignored everywhere but at "any key"
  con.type("q3");         // q is ignored by a menu of 1 and 3
  EXPECT_EQ(askKey(state, con, {'1', '3'}), '3');
  con.type("x");  // the Y/N question ignores x
  con.type("Y");
  askYesNo(state, con);
  con.pressExtended(59);
  waitAnyKey(con);  // F1 answers "any key"
  con.setKeyObserver(nullptr);
  const std::string::size_type keys = file.find("key ");
  ASSERT_NE(keys, std::string::npos) << file;
  EXPECT_EQ(file.find("key q"), std::string::npos) << file;
  EXPECT_EQ(file.find("key x"), std::string::npos) << file;
  EXPECT_NE(file.find("key 3\n"), std::string::npos) << file;
  EXPECT_NE(file.find("key Y\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("key F1\n"), file.rfind("key F1\n")) << file;  // once: at the any-key wait

  KeyReplay replay(parseAnswers(file), nullptr);
  SimulatedConsole again;
  again.setKeySource(&replay);
  EXPECT_EQ(askKey(state, again, {'1', '3'}), '3');
  askYesNo(state, again);
  EXPECT_EQ(state.lastKey, 'Y');
  waitAnyKey(again);
  EXPECT_EQ(replay.firstUnused(), nullptr);

  KeyReplay wrong(parseAnswers("key 2\n"), nullptr);
  again.setKeySource(&wrong);
  EXPECT_THROW(askKey(state, again, {'1', '3'}), ReplayMismatch);
  KeyReplay stray(parseAnswers("key F1\n"), nullptr);
  again.setKeySource(&stray);
  EXPECT_THROW(static_cast<void>(again.readLine()), ReplayMismatch);
}

}  // namespace
}  // namespace qv
