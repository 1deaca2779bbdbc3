#include "console/screen_painter.h"

#include <algorithm>
#include <vector>

#include "console/cp437.h"
#include "console/size_notice.h"

namespace qv {

namespace {
constexpr int kStatusRow = ScreenModel::kRows + 1;
}  // namespace

ScreenPainter::ScreenPainter(const TerminalCodes& codes, bool utf8) : codes_(codes), utf8_(utf8) {}

void ScreenPainter::setWindow(int columns, int lines) {
  columns_ = columns;
  lines_ = lines;
  forget();
}

void ScreenPainter::forget() {
  cellsValid_ = false;
  statusValid_ = false;
  cursorKnown_ = false;
  atLineEnd_ = false;
}

void ScreenPainter::begin(std::string& out) {
  out += codes_.enterScreen;
  out += codes_.attributesOff;
  out += codes_.hideCursor;
  out += codes_.clearScreen;
  pen_ = Pen{};
  penKnown_ = true;
  cursorShown_ = codes_.hideCursor.empty() ? -1 : 0;
  forget();
}

void ScreenPainter::end(std::string& out) const {
  out += codes_.attributesOff;
  out += codes_.showCursor;
  // Without an alternate screen, the blank screen stands for the text mode
  // the program leaves.
  out += codes_.leaveScreen.empty() ? codes_.clearScreen : codes_.leaveScreen;
}

ScreenPainter::Pen ScreenPainter::penFor(const Cell& cell) const {
  Pen pen;
  if (codes_.hasColour()) {
    pen.fg = ansiColour(cell.fg);
    pen.bg = ansiColour(cell.bg);
  } else {
    // Without colours, a cell whose background is lighter than its text
    // (the highlight) shows reversed.
    pen.reverse = (cell.bg & 7) > (cell.fg & 7) && !codes_.reverse.empty();
  }
  pen.bold = (cell.fg & 8) != 0 && !codes_.bold.empty();
  return pen;
}

void ScreenPainter::setPen(const Pen& pen, std::string& out) {
  if (penKnown_ && pen == pen_) return;
  // Attributes and the terminal's own colours come back only through sgr0.
  if (!penKnown_ || (pen_.bold && !pen.bold) || (pen_.reverse && !pen.reverse) || (pen.fg < 0 && pen_.fg >= 0) ||
      (pen.bg < 0 && pen_.bg >= 0)) {
    out += codes_.attributesOff;
    pen_ = Pen{};
    penKnown_ = true;
  }
  if (pen.bold && !pen_.bold) out += codes_.bold;
  if (pen.reverse && !pen_.reverse) out += codes_.reverse;
  if (pen.fg >= 0 && pen.fg != pen_.fg) out += codes_.foreground(pen.fg);
  if (pen.bg >= 0 && pen.bg != pen_.bg) out += codes_.background(pen.bg);
  pen_ = pen;
}

void ScreenPainter::moveTo(int row, int col, const ScreenModel& model, std::string& out) {
  if (cursorKnown_ && row_ == row && col_ == col) return;
  // Column 1 of the next row: CR LF, the cheapest move there is.
  if (col == 1 && (cursorKnown_ || atLineEnd_) && row == row_ + 1 && codes_.lineFeedMovesDown) {
    out += "\r\n";
  } else {
    std::string move = codes_.moveTo(row, col);
    if ((cursorKnown_ || atLineEnd_) && row_ == row) {
      const std::string across = codes_.moveToColumn(col);
      if (!across.empty() && across.size() < move.size()) move = across;
    }
    // A short way forward on the row: write again what the cells already
    // show, when they are in the colours in force.
    if (cursorKnown_ && row_ == row && col_ < col && row <= ScreenModel::kRows && cellsValid_) {
      std::string again;
      for (int c = col_; c < col && again.size() < move.size(); ++c) {
        const Cell& cell = model.cell(row, c);
        if (!(shown(row, c) == cell) || !(penFor(cell) == pen_)) {
          again = move;  // no good: the move it is
          break;
        }
        again += cp437::displayText(cell.ch, utf8_);
      }
      if (again.size() < move.size()) move = again;
    }
    out += move;
  }
  row_ = row;
  col_ = col;
  cursorKnown_ = true;
  atLineEnd_ = false;
}

void ScreenPainter::advancePastColumn(int row, int col) {
  if (col < ScreenModel::kCols || columns_ > ScreenModel::kCols) {
    row_ = row;
    col_ = col + 1;
    cursorKnown_ = true;
  } else if (!codes_.autoMargin) {
    row_ = row;
    col_ = col;  // the cursor stays in the last column
    cursorKnown_ = true;
  } else if (codes_.lateWrap) {
    row_ = row;  // the wrap waits for the next character; only CR or a move is safe
    cursorKnown_ = false;
    atLineEnd_ = true;
  } else {
    // The description says the wrap comes at once, but many terminals that
    // use it wait for the next character: the cursor is on one of two rows.
    cursorKnown_ = false;
    atLineEnd_ = false;
  }
}

void ScreenPainter::writeCell(int row, int col, const Cell& cell, std::string& out) {
  setPen(penFor(cell), out);
  out += cp437::displayText(cell.ch, utf8_);
  advancePastColumn(row, col);
}

// The last two cells of a window of exactly the DOS screen, on a terminal
// that scrolls when its last cell is written: the last character is written
// one cell to the left, and the one before it inserted in front of it.
// Without a way to insert, the last cell is left out.
void ScreenPainter::writeLastTwoCells(const ScreenModel& model, std::string& out) {
  constexpr int row = ScreenModel::kRows;
  constexpr int col = ScreenModel::kCols - 1;
  const Cell& before = model.cell(row, col);
  if (codes_.canInsert()) {
    const Cell& last = model.cell(row, col + 1);
    moveTo(row, col, model, out);
    setPen(penFor(last), out);
    out += cp437::displayText(last.ch, utf8_);
    cursorKnown_ = false;  // a move back to the cell before, whatever the cursor did
    moveTo(row, col, model, out);
    setPen(penFor(before), out);
    if (!codes_.insertCharacter.empty()) {
      out += codes_.insertCharacter;
      out += cp437::displayText(before.ch, utf8_);
    } else {
      out += codes_.enterInsert;
      out += cp437::displayText(before.ch, utf8_);
      out += codes_.leaveInsert;
    }
    advancePastColumn(row, col);
  } else {
    moveTo(row, col, model, out);
    writeCell(row, col, before, out);
  }
}

void ScreenPainter::paint(const ScreenModel& model, std::string_view status, std::string& out) {
  if (!cellsValid_) {
    // Afresh: the terminal's own colours for everything beyond the DOS
    // screen, then every cell of it drawn.
    setPen(Pen{}, out);
    out += codes_.clearScreen;
    row_ = 1;
    col_ = 1;
    cursorKnown_ = true;
    atLineEnd_ = false;
    shownStatus_.clear();
    statusValid_ = true;
  }
  // The last cell of the window would scroll it on a terminal that wraps at
  // once: the last two cells are drawn together, in another way.
  const bool lastCellScrolls =
      codes_.autoMargin && !codes_.lateWrap && lines_ == ScreenModel::kRows && columns_ == ScreenModel::kCols;
  bool lastTwoChanged = false;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell& cell = model.cell(row, col);
      Cell& was = shown(row, col);
      if (cellsValid_ && was == cell) continue;
      if (lastCellScrolls && row == ScreenModel::kRows && col >= ScreenModel::kCols - 1) {
        lastTwoChanged = true;
      } else {
        moveTo(row, col, model, out);
        writeCell(row, col, cell, out);
      }
      was = cell;
    }
  }
  if (lastTwoChanged) writeLastTwoCells(model, out);
  cellsValid_ = true;
  paintStatus(status, model, out);
  placeCursor(model, out);
}

void ScreenPainter::paintStatus(std::string_view status, const ScreenModel& model, std::string& out) {
  if (lines_ < kStatusRow) return;
  // Short of the last column, so that no terminal wraps or scrolls.
  std::string text(status.substr(0, ScreenModel::kCols - 1));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  if (statusValid_ && text == shownStatus_) return;
  moveTo(kStatusRow, 1, model, out);
  if (!text.empty()) {
    Pen marked;
    marked.reverse = !codes_.reverse.empty();
    setPen(marked, out);
    out += text;
  }
  setPen(Pen{}, out);
  const std::size_t was = statusValid_ ? shownStatus_.size() : ScreenModel::kCols - 1;
  if (text.size() < was) {
    if (!codes_.eraseToLineEnd.empty()) {
      out += codes_.eraseToLineEnd;
    } else {
      out.append(was - text.size(), ' ');
      text.append(was - text.size(), ' ');
    }
  }
  row_ = kStatusRow;
  col_ = static_cast<int>(text.size()) + 1;
  cursorKnown_ = true;
  atLineEnd_ = false;
  shownStatus_ = text;
  while (!shownStatus_.empty() && shownStatus_.back() == ' ') shownStatus_.pop_back();
  statusValid_ = true;
}

void ScreenPainter::placeCursor(const ScreenModel& model, std::string& out) {
  if (model.cursorVisible()) {
    moveTo(model.cursorRow(), model.cursorCol(), model, out);
    if (cursorShown_ != 1) out += codes_.showCursor;
    cursorShown_ = 1;
  } else if (cursorShown_ != 0 && !codes_.hideCursor.empty()) {
    out += codes_.hideCursor;
    cursorShown_ = 0;
  }
}

void ScreenPainter::paintSizeNotice(std::string& out) {
  setPen(Pen{}, out);
  if (cursorShown_ != 0 && !codes_.hideCursor.empty()) {
    out += codes_.hideCursor;
    cursorShown_ = 0;
  }
  out += codes_.clearScreen;
  const std::vector<std::string> lines = sizeNoticeLines(columns_, lines_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += codes_.moveTo(static_cast<int>(i) + 1, 1);
    out += lines[i];
  }
  forget();
}

}  // namespace qv
