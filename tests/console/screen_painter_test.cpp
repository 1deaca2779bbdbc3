// The painter's bytes for the terminal types' own descriptions: what a
// change costs, and what a terminal type must be able to do.
#include "console/screen_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "console/simulated_console.h"
#include "console/terminal_codes.h"

namespace qv {
namespace {

TerminalCodes codesFor(const char* term) {
  TerminalCodes codes;
  std::string error;
  EXPECT_TRUE(TerminalCodes::load(term, codes, error)) << term << ": " << error;
  return codes;
}

void fill(SimulatedConsole& console, int background) {
  console.setColours(7, background);
  console.clearScreen();
  for (int row = 1; row <= 24; ++row) {
    console.moveCursor(row, 1);
    console.printText(std::string(row % 2 ? 80 : 40, static_cast<char>('A' + row)));
  }
}

TEST(TerminalCodes, RefusesTypesThatCannotMoveTheCursorAndNamesThem) {
  for (const char* term : {"dumb", "no-such-terminal", ""}) {
    TerminalCodes codes;
    std::string error;
    EXPECT_FALSE(TerminalCodes::load(term, codes, error)) << term;
    EXPECT_NE(error.find(*term ? std::string("TERM=") + term : "TERM"), std::string::npos) << error;
  }
  std::string error;
  TerminalCodes codes;
  ASSERT_FALSE(TerminalCodes::load("dumb", codes, error));
  EXPECT_NE(error.find("cursor"), std::string::npos) << error;
}

TEST(TerminalCodes, EightColourTerminalsHaveColourMonochromeOnesNot) {
  for (const char* term : {"xterm", "linux", "screen", "tmux", "rxvt", "ansi", "xterm-256color"})
    EXPECT_TRUE(codesFor(term).hasColour()) << term;
  for (const char* term : {"vt100", "vt220"}) EXPECT_FALSE(codesFor(term).hasColour()) << term;
  EXPECT_EQ(codesFor("screen").background(4), "\x1b[44m") << "DOS blue is ANSI 4";
}

class PainterBytes : public ::testing::TestWithParam<const char*> {};

TEST_P(PainterBytes, AChangeCostsWhatItChangesAndNeverMoreThanARepaint) {
  const TerminalCodes codes = codesFor(GetParam());
  ScreenPainter painter(codes, true);
  painter.setWindow(80, 26);
  SimulatedConsole console;
  console.setTextMode();
  std::string out;
  painter.begin(out);
  fill(console, 1);
  painter.paint(console.screen(), "", out);

  out.clear();
  console.moveCursor(12, 40);
  console.printText("#");
  painter.paint(console.screen(), "", out);
  EXPECT_LT(out.size(), 32u) << "one changed cell";
  EXPECT_NE(out.find('#'), std::string::npos);

  // A typed character at the visible cursor: the character alone.
  console.moveCursor(19, 47);
  console.setCursorVisible(true);
  out.clear();
  painter.paint(console.screen(), "", out);
  out.clear();
  console.printText("Q");
  painter.paint(console.screen(), "", out);
  EXPECT_EQ(out, "Q");

  // A change of every cell against a full repaint of the same screen.
  console.setCursorVisible(false);
  out.clear();
  painter.paint(console.screen(), "", out);
  out.clear();
  fill(console, 0);
  painter.paint(console.screen(), "", out);
  const std::size_t change = out.size();
  out.clear();
  painter.setWindow(80, 26);  // a window change: everything afresh
  painter.paint(console.screen(), "", out);
  EXPECT_LE(change, out.size());
  EXPECT_EQ(out.find(codes.eraseToLineEnd), std::string::npos) << "no cell relies on an erase";
}

INSTANTIATE_TEST_SUITE_P(Terminals, PainterBytes, ::testing::Values("screen", "xterm-256color", "linux", "vt100"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST(TerminalColours, DosColoursInCgaOrder) {
  // black, blue, green, cyan, red, magenta, brown, grey -> ANSI numbers
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int dos = 0; dos < 8; ++dos) {
    EXPECT_EQ(ansiColour(dos), expected[dos]) << dos;
    EXPECT_EQ(ansiColour(dos + 8), expected[dos]) << "bright " << dos;
  }
}

}  // namespace
}  // namespace qv
