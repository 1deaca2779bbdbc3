#include "dialogue/dialogue.h"

#include <string>

#include "dialogue/exits.h"

namespace qv {

void setNormal(const InstallState& state, Console& console) { console.setColours(state.textFg, state.textBg); }
void setHighlight(const InstallState& state, Console& console) { console.setColours(state.textBg, state.textFg); }

void showAnswerCell(const InstallState& state, Console& console) {
  setHighlight(state, console);
  console.printText(" ");
  setNormal(state, console);
}

namespace {

// The first character of the next key, or 0 for none; waits sleep on input.
std::uint8_t nextKeyCode(Console& console) {
  for (;;) {
    std::string k = console.pollKey();
    if (!k.empty()) return static_cast<std::uint8_t>(k[0]);
    console.waitForKey();
  }
}

}  // namespace

std::uint8_t askKey(const InstallState& state, Console& console, const std::set<std::uint8_t>& allowed) {
  showAnswerCell(state, console);
  const Console::Question question(console, KeySet::of(allowed));
  std::uint8_t code = 0;
  while (!allowed.contains(code)) code = nextKeyCode(console);
  return code;
}

void askYesNo(InstallState& state, Console& console) {
  state.lastKey = 0;
  state.lastKey = askKey(state, console, {'Y', 'y', 'N', 'n', 13, 27});
  if (state.lastKey == 27) reportFailure(state, console, 14, 18, kExitCancelled);
}

void echoAnswer(Console& console, int row, int col, std::uint8_t code) {
  console.moveCursor(row, col);
  console.printText(std::string(1, static_cast<char>(code)));
  console.endLine();
}

void waitAnyKey(Console& console) {
  const Console::Question question(console, KeySet::anyKey());
  while (console.pollKey().empty()) console.waitForKey();
}

void blankRows(Console& console, int row, int col, int width, int count) {
  const std::string blanks(static_cast<std::size_t>(width), ' ');
  for (int r = row; r < row + count; ++r) {
    console.moveCursor(r, col);
    console.printText(blanks);
    console.endLine();
  }
}

}  // namespace qv
