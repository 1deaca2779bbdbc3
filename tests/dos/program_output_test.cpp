#include "dos/program_output.h"

#include <gtest/gtest.h>

#include "console/simulated_console.h"

namespace qv {
namespace {

std::string trimmed(const SimulatedConsole& console, int row) {
  std::string text = console.rowText(row);
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(ProgramOutput, LineEndsSplitBetweenPiecesComeOutWhole) {
  SimulatedConsole console;
  console.setTextMode();
  ProgramOutput output(console);
  for (const char* piece : {"ab\r", "\ncd", "\r", "\n", "\n", "ef"}) output.write(piece);
  output.finish();
  EXPECT_EQ(trimmed(console, 1), "ab");
  EXPECT_EQ(trimmed(console, 2), "cd");
  EXPECT_EQ(trimmed(console, 3), "");
  EXPECT_EQ(trimmed(console, 4), "ef");
  EXPECT_EQ(console.screen().cursorRow(), 4);
  EXPECT_EQ(console.screen().cursorCol(), 3);
}

TEST(ProgramOutput, TabsControlBytesAndLongLines) {
  SimulatedConsole console;
  console.setTextMode();
  ProgramOutput output(console);
  output.write("a\tb\x01\x1b\x7f\bc\t\td\n");
  output.write(std::string(85, 'x'));
  EXPECT_EQ(trimmed(console, 1), "a       bc              d");
  EXPECT_EQ(trimmed(console, 2), std::string(80, 'x'));
  EXPECT_EQ(trimmed(console, 3), "xxxxx");
}

TEST(ProgramOutput, Utf8CharactersSplitBetweenPiecesShowOnce) {
  SimulatedConsole console;
  console.setTextMode();
  ProgramOutput output(console);
  output.write("caf\xC3");
  output.write("\xA9!\xE2\x95");
  output.write("\x90\xE2\x82\xAC.");        // a double line, then a euro sign code page 437 lacks
  EXPECT_EQ(console.cellAt(1, 4).ch, 130);  // e acute
  EXPECT_EQ(console.cellAt(1, 5).ch, '!');
  EXPECT_EQ(console.cellAt(1, 6).ch, 205);
  EXPECT_EQ(console.cellAt(1, 7).ch, '.');
}

}  // namespace
}  // namespace qv
