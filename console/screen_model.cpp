#include "console/screen_model.h"

#include <algorithm>

namespace qv {

ScreenModel::ScreenModel() { reset(); }

const Cell& ScreenModel::cell(int row, int col) const {
  return cells_[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
}

Cell& ScreenModel::at(int row, int col) { return cells_[static_cast<std::size_t>((row - 1) * kCols + (col - 1))]; }

void ScreenModel::reset() {
  fg_ = 7;
  bg_ = 0;
  cells_.fill(Cell{' ', 7, 0});
  row_ = 1;
  col_ = 1;
  cursorVisible_ = false;
  changed();
}

void ScreenModel::clear() {
  cells_.fill(Cell{' ', fg_, bg_});
  row_ = 1;
  col_ = 1;
  changed();
}

void ScreenModel::moveCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  changed();
}

void ScreenModel::setColours(std::uint8_t fg, std::uint8_t bg) {
  fg_ = fg & 0x0F;
  bg_ = bg & 0x0F;
}

void ScreenModel::setCursorVisible(bool visible) {
  if (cursorVisible_ != visible) {
    cursorVisible_ = visible;
    changed();
  }
}

void ScreenModel::endLine() {
  col_ = 1;
  if (row_ >= kScrollRows) {
    // Rows 1..24 move up; row 25 stays where it is.
    std::copy(cells_.begin() + kCols, cells_.begin() + kScrollRows * kCols, cells_.begin());
    std::fill(cells_.begin() + (kScrollRows - 1) * kCols, cells_.begin() + kScrollRows * kCols, Cell{' ', fg_, bg_});
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  changed();
}

void ScreenModel::putChar(std::uint8_t ch) {
  if (ch == 13) {
    endLine();
    return;
  }
  at(row_, col_) = Cell{ch, fg_, bg_};
  if (col_ == kCols) {
    endLine();
  } else {
    ++col_;
  }
  changed();
}

void ScreenModel::poke(int row, int col, std::uint8_t ch) {
  at(row, col) = Cell{ch, fg_, bg_};
  changed();
}

void ScreenModel::printText(std::string_view text) {
  // A piece that does not fit before column 80 starts on the next row. At
  // column 1 there is nothing to gain by moving, so an over-long piece simply
  // wraps from there, as BASIC's PRINT does.
  if (col_ > 1 && static_cast<int>(col_ - 1 + text.size()) > kCols) endLine();
  for (char c : text) putChar(static_cast<std::uint8_t>(c));
}

}  // namespace qv
