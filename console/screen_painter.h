// Turns the screen model into the bytes that make a terminal show it. It
// remembers what the terminal shows (the cells, the attributes in force, the
// cursor), so that a paint sends only what changed: a cursor move where one
// is needed, an attribute change where the colours differ, the characters.
// Every cell of the DOS screen is drawn with its own colours; nothing relies
// on what an erase leaves behind.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen_model.h"
#include "console/terminal_codes.h"

namespace qv {

// The terminal's ANSI colour for a DOS colour: DOS counts black, blue, green,
// cyan, red, magenta, brown, grey; ANSI swaps blue with red and cyan with
// brown. Colours 8..15 are the bright forms of 0..7.
constexpr int ansiColour(int dosColour) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dosColour & 7];
}

class ScreenPainter {
 public:
  ScreenPainter(const TerminalCodes& codes, bool utf8);

  // The window's size; a change means the terminal must be painted afresh.
  void setWindow(int columns, int lines);
  // The window holds the DOS screen.
  bool fits() const { return columns_ >= ScreenModel::kCols && lines_ >= ScreenModel::kRows; }

  // Into the text mode (the alternate screen where the terminal has one),
  // the cursor hidden, the screen blank.
  void begin(std::string& out);
  // Back to the terminal as it was: attributes off, the cursor shown, out of
  // the alternate screen (or, without one, the screen cleared).
  void end(std::string& out) const;

  // Makes the terminal show the model and, below it where the window has a
  // row 26, the status text; then puts the cursor where the model shows it.
  void paint(const ScreenModel& model, std::string_view status, std::string& out);
  // The notice that replaces the DOS screen while the window is too small.
  void paintSizeNotice(std::string& out);

 private:
  struct Pen {
    int fg = -1;  // ANSI colour, -1 for the terminal's own
    int bg = -1;
    bool reverse = false;
    bool bold = false;
    bool operator==(const Pen&) const = default;
  };

  Pen penFor(const Cell& cell) const;
  void setPen(const Pen& pen, std::string& out);
  void moveTo(int row, int col, const ScreenModel& model, std::string& out);
  void writeCell(int row, int col, const Cell& cell, std::string& out);
  void writeLastTwoCells(const ScreenModel& model, std::string& out);
  void advancePastColumn(int row, int col);
  void paintStatus(std::string_view status, const ScreenModel& model, std::string& out);
  void placeCursor(const ScreenModel& model, std::string& out);
  void forget();
  Cell& shown(int row, int col) { return shown_[static_cast<std::size_t>((row - 1) * ScreenModel::kCols + (col - 1))]; }

  const TerminalCodes& codes_;
  bool utf8_;
  int columns_ = 80;
  int lines_ = 25;

  // What the terminal shows; meaningless until `cellsValid_`.
  std::array<Cell, ScreenModel::kRows * ScreenModel::kCols> shown_{};
  bool cellsValid_ = false;
  std::string shownStatus_;
  bool statusValid_ = false;

  Pen pen_;
  bool penKnown_ = false;
  int row_ = 1;
  int col_ = 1;
  bool cursorKnown_ = false;
  bool atLineEnd_ = false;  // just wrote the last column of row_: CR LF reaches the next row
  int cursorShown_ = -1;    // -1 not known, 0 hidden, 1 shown
};

}  // namespace qv
