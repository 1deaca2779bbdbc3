/*
 * Checks the 25 by 80 text screen through a simulated console: where printed pieces land, how rows
 * scroll, and how line entry edits and echoes. Keys are queued before readLine or pollKey is
 * called, so nothing waits for a user. Rows and columns count from 1, and cells, colours and the
 * cursor are read back after each step. Several tests start at row 17, column 47, which leaves 34
 * columns up to the edge.
 */
#include <gtest/gtest.h>

#include "console/simulated_console.h"

namespace qv {
namespace {

TEST(ScreenModel, FitRuleMovesAPieceThatDoesNotFitToTheNextRow) {
  struct Case {
    int length;
    int startRow, startCol, endRow, endCol;
  } cases[] = {
      {34, 17, 47, 18, 1},  // fills the row up to column 80
      {35, 18, 1, 18, 36},  // does not fit: starts on the next row
  };
  // The piece is judged as a whole: from column 47 there are 80 - 47 + 1 = 34 places. A length of
  // 34 fills them and leaves the cursor at the start of row 18; 35 moves completely to row 18 and
  // ends before column 36.
  for (const Case& c : cases) {
    SimulatedConsole con;
    con.setTextMode();
    con.moveCursor(17, 47);
    con.printText(std::string(static_cast<std::size_t>(c.length), 'x'));
    EXPECT_EQ(con.screen().cursorRow(), c.endRow) << c.length;
    EXPECT_EQ(con.screen().cursorCol(), c.endCol) << c.length;
    EXPECT_EQ(con.cellAt(c.startRow, c.startCol).ch, 'x') << c.length;
    if (c.length == 35) {
      // The skipped end of the row stays blank, so the piece was moved and not split.
      EXPECT_EQ(con.text(17, 47, 34), std::string(34, ' '));
    }
  }
}

TEST(ScreenModel, Character13MovesTheCursorWithoutWriting) {
  SimulatedConsole con;
  con.setTextMode();
  con.setColours(0, 7);
  con.moveCursor(12, 64);
  con.printText(" ");
  con.moveCursor(12, 64);
  // Other colours than those of the blank, so that writing even a space here would show in the
  // cell.
  con.setColours(7, 1);
  con.printText("\r");
  EXPECT_EQ(con.cellAt(12, 64), (Cell{' ', 0, 7}));
  EXPECT_EQ(con.screen().cursorRow(), 13);
  EXPECT_EQ(con.screen().cursorCol(), 1);
}

TEST(ScreenModel, EndLineFromRow24ScrollsRowsOneTo24AndKeepsRow25) {
  SimulatedConsole con;
  con.setTextMode();
  con.moveCursor(1, 1);
  con.printText("first");
  con.moveCursor(2, 1);
  con.printText("second");
  con.moveCursor(25, 1);
  con.printText("bottom");
  con.setColours(7, 1);
  con.moveCursor(24, 1);
  con.printText("last");
  con.endLine();
  // Row 1 held "first", which has scrolled off the top.
  EXPECT_EQ(con.rowText(1).substr(0, 6), "second");
  EXPECT_EQ(con.rowText(23).substr(0, 4), "last");
  EXPECT_EQ(con.rowText(24), std::string(80, ' '));
  // The row that scrolls in takes the colours set at that moment, not those of the rows above it.
  EXPECT_TRUE(con.regionHas(24, 1, 24, 80, 7, 1));
  EXPECT_EQ(con.rowText(25).substr(0, 6), "bottom");
  EXPECT_EQ(con.screen().cursorRow(), 24);
  EXPECT_EQ(con.screen().cursorCol(), 1);
  // From row 25 as well: the cursor comes back to row 24 and row 25 stays.
  con.moveCursor(25, 10);
  con.endLine();
  EXPECT_EQ(con.screen().cursorRow(), 24);
  EXPECT_EQ(con.rowText(25).substr(0, 6), "bottom");
  // "last" has moved from row 23 to 22, so ending a line on row 25 scrolls as well.
  EXPECT_EQ(con.rowText(22).substr(0, 4), "last");
}

TEST(ScreenModel, WritingColumn80WrapsAndClearScreenTakesTheColours) {
  SimulatedConsole con;
  con.setTextMode();
  con.setColours(7, 1);
  con.clearScreen();
  EXPECT_TRUE(con.regionHas(1, 1, 25, 80, 7, 1));
  con.moveCursor(5, 1);
  // Longer than any row, so no move can make it fit: 80 characters fill row 5 and 10 go to row 6.
  con.printText(std::string(90, 'a'));
  EXPECT_EQ(con.rowText(5), std::string(80, 'a'));
  EXPECT_EQ(con.text(6, 1, 11), std::string(10, 'a') + " ");
  EXPECT_EQ(con.screen().cursorCol(), 11);
}

class ReadLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    con.setTextMode();
    con.moveCursor(17, 47);
  }
  SimulatedConsole con;
};

TEST_F(ReadLineTest, KeepsAtMost255CharactersAndWrapsTheEcho) {
  // One character more than the limit; the 256th is neither stored nor echoed, and Return still
  // ends the entry.
  con.type(std::string(256, 'a') + "\r");
  EXPECT_EQ(con.readLine(), std::string(255, 'a'));
  // 34 on row 17, then 80, 80 and 61 on rows 18 to 20.
  EXPECT_EQ(con.text(20, 1, 62), std::string(61, 'a') + " ");
  EXPECT_EQ(con.screen().cursorRow(), 21);
  EXPECT_FALSE(con.screen().cursorVisible());
}

TEST_F(ReadLineTest, EditingKeys) {
  struct Case {
    std::string keys;
    std::string result;
  } cases[] = {
      {"\x1b\r", ""},      // Escape then Return: empty
      {"\b\bab\r", "ab"},  // Backspace on an empty entry changes nothing
      {"abc\x1b"
       "d\r",
       "d"},  // Escape erases all and the entry goes on
      {"ab\x7f\x80\xff"
       "c\r",
       "abc"},  // 127 and 128+ are ignored
      {"abc\bd\r", "abd"},
  };
  for (const Case& c : cases) {
    // A console for each case and not the fixture's, since readLine moves the cursor and leaves
    // its echo on the screen.
    SimulatedConsole sim;
    sim.setTextMode();
    sim.moveCursor(17, 47);
    sim.type(c.keys);
    EXPECT_EQ(sim.readLine(), c.result) << c.keys;
    // Padding to six columns also checks that erased characters are blank: "abc\bd" must show
    // "abd" and three spaces.
    EXPECT_EQ(sim.text(17, 47, 6), (c.result + "      ").substr(0, 6)) << c.keys;
  }
}

// The second Left has to step back from row 18 to column 80 of row 17. Of 35 characters 33 remain,
// the last of them in column 79.
TEST_F(ReadLineTest, LeftArrowErasesAcrossARowBreakAndExtendedKeysAreIgnored) {
  con.type(std::string(35, 'b'));  // 34 on row 17, one on row 18
  con.pressExtended(59);           // F1: ignored
  con.pressExtended(75);           // Left: erases the one on row 18
  con.pressExtended(75);           // and the last one on row 17
  con.type("\r");
  EXPECT_EQ(con.readLine(), std::string(33, 'b'));
  EXPECT_EQ(con.cellAt(17, 80).ch, ' ');
  EXPECT_EQ(con.cellAt(18, 1).ch, ' ');
  EXPECT_EQ(con.cellAt(17, 79).ch, 'b');
}

// pollKey leaves it to the caller to ignore keys: F1 comes out before the Y instead of being
// skipped, and an empty string then marks the end of the queue.
TEST(PollKey, DeliversExtendedKeysAsTwoCharactersAndNeverDiscards) {
  SimulatedConsole con;
  con.pressExtended(59);
  con.type("Y");
  std::string f1 = con.pollKey();
  ASSERT_EQ(f1.size(), 2u);
  EXPECT_EQ(f1[0], '\0');
  EXPECT_EQ(static_cast<unsigned char>(f1[1]), 59);
  EXPECT_EQ(con.pollKey(), "Y");
  EXPECT_EQ(con.pollKey(), "");
}

}  // namespace
}  // namespace qv
