// The DOS text screen: 25 rows of 80 cells, the cursor and the current colours.
// Every rule of what a write does to the screen lives here; terminals mirror this
// model and tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

struct Cell {
  std::uint8_t ch = ' ';  // code page 437
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  // Rows 1..kScrollRows scroll; the last row never moves.
  static constexpr int kScrollRows = 24;

  ScreenModel();

  // Positions are counted from 1, as on the PC.
  const Cell& cell(int row, int col) const;
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  bool cursorVisible() const { return cursorVisible_; }
  std::uint8_t foreground() const { return fg_; }
  std::uint8_t background() const { return bg_; }

  // Blank screen in 7 on 0, cursor home and hidden: the state of a fresh text mode.
  void reset();
  void clear();
  void moveCursor(int row, int col);
  void setColours(std::uint8_t fg, std::uint8_t bg);
  void setCursorVisible(bool visible);

  // Writes text at the cursor with the fit rule, the wrap after column 80 and
  // character 13 as a line end.
  void printText(std::string_view text);
  void endLine();

  // Writes one character at the cursor in the current colours and advances,
  // without the fit rule (used for echoing single typed characters).
  void putChar(std::uint8_t ch);
  // Writes one cell in the current colours; the cursor does not move.
  void poke(int row, int col, std::uint8_t ch);

  // Grows with every change of a cell, the cursor or its visibility, so that a
  // mirror can tell cheaply whether it must redraw.
  std::uint64_t version() const { return version_; }

 private:
  Cell& at(int row, int col);
  void changed() { ++version_; }

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1;
  int col_ = 1;
  bool cursorVisible_ = false;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace qv
