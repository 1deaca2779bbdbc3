#include "console/console.h"

#include "console/key_tap.h"

namespace qv {

namespace {
constexpr std::size_t kMaxLine = 255;
}

void Console::setTextMode() {
  screen_.reset();
  onTextMode();
}

void Console::clearScreen() { screen_.clear(); }
void Console::moveCursor(int row, int col) { screen_.moveCursor(row, col); }
void Console::printText(std::string_view text) { screen_.printText(text); }
void Console::endLine() { screen_.endLine(); }

void Console::setColours(int foreground, int background) {
  screen_.setColours(static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background));
}

void Console::setCursorVisible(bool visible) { screen_.setCursorVisible(visible); }

std::string Console::pollKey() {
  const KeyRead where{screen_, accepted_, question_};
  std::string key = source_ != nullptr ? source_->nextKey(where) : nextKey();
  if (!key.empty() && observer_ != nullptr) observer_->keyRead(key, where);
  return key;
}

void Console::waitForKey() {
  present();
  if (source_ == nullptr) sleepUntilInput();
}

Console::Question::Question(Console& console, KeySet accepted)
    : console_(console), previous_(std::move(console.accepted_)), previousNumber_(console.question_) {
  console_.accepted_ = std::move(accepted);
  console_.question_ = ++console_.questionsAsked_;
}

Console::Question::~Question() {
  console_.accepted_ = std::move(previous_);
  console_.question_ = previousNumber_;
}

std::string Console::readLine() {
  // Characters 32..126 are echoed and kept up to 255; Backspace and Left erase
  // the last one (across a row break), Escape erases all, Return ends the entry.
  // KeySet::lineEntry() names the same keys for recorded and replayed runs.
  std::string typed;
  auto eraseLast = [&] {
    int row = screen_.cursorRow();
    int col = screen_.cursorCol();
    if (col > 1) {
      --col;
    } else if (row > 1) {
      --row;
      col = ScreenModel::kCols;
    }
    screen_.poke(row, col, ' ');
    screen_.moveCursor(row, col);
    typed.pop_back();
  };

  const Question question(*this, KeySet::lineEntry());
  setCursorVisible(true);
  for (;;) {
    std::string k = pollKey();
    if (k.empty()) {
      waitForKey();
      continue;
    }
    auto code = static_cast<std::uint8_t>(k[0]);
    if (code == 0) {
      if (k.size() > 1 && static_cast<std::uint8_t>(k[1]) == scan::kLeft && !typed.empty()) eraseLast();
      continue;
    }
    if (code == key::kReturn) break;
    if (code == key::kBackspace) {
      if (!typed.empty()) eraseLast();
    } else if (code == key::kEscape) {
      while (!typed.empty()) eraseLast();
    } else if (code >= 32 && code <= 126 && typed.size() < kMaxLine) {
      typed.push_back(static_cast<char>(code));
      screen_.putChar(code);
    }
  }
  screen_.endLine();
  setCursorVisible(false);
  return typed;
}

}  // namespace qv
