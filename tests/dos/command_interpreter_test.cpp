#include "tests/dos/interpreter_fixture.h"

namespace qv::test {
namespace {

struct SwitchCase {
  const char* line;
  char currentAfter;
  Lines printed;
};

TEST_F(InterpreterTest, DriveSwitchMakesDriveCurrentOrKeepsItWithDosMessage) {
  const SwitchCase cases[] = {
      {"A:", 'A', {}},
      {"a:", 'A', {}},
      {"A:\\", 'A', {}},
      {"  A:  ", 'A', {}},
      {"Q:", 'C', {"Invalid drive specification"}},
      {"B:", 'C', {"Not ready reading drive B"}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(machine_->setCurrentDrive('C'));
    console_.clearScreen();
    run(c.line);
    EXPECT_EQ(machine_->currentDrive(), c.currentAfter);
    EXPECT_EQ(screenLines(), c.printed);
  }
}

TEST_F(InterpreterTest, SwitchHoldsForTheNextCommand) {
  file("A", "QV_READ.ME", "readme");
  run("A:");
  run("COPY QV_READ.ME C:\\");
  EXPECT_EQ(contents(host("C", "QV_READ.ME")), "readme");
}

TEST_F(InterpreterTest, AnythingElseIsABadCommand) {
  for (const char* line : {"DIR", "FOO BAR", "*.EXE", "NOSUCH", "C:X", "1:"}) {
    SCOPED_TRACE(line);
    console_.clearScreen();
    run(line);
    EXPECT_EQ(screenLines(), Lines{"Bad command or file name"});
  }
  console_.clearScreen();
  run("   ");
  EXPECT_EQ(screenLines(), Lines{});
}

TEST_F(InterpreterTest, MessagesStartAtTheCursorAndTheCursorIsPutBackHidden) {
  console_.moveCursor(10, 30);
  run("Q:");
  EXPECT_EQ(console_.text(10, 30, 27), "Invalid drive specification");
  EXPECT_EQ(console_.screen().cursorRow(), 10);
  EXPECT_EQ(console_.screen().cursorCol(), 30);
  EXPECT_FALSE(console_.screen().cursorVisible());
}

}  // namespace
}  // namespace qv::test
