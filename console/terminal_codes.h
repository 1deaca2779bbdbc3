// What a terminal type can do and the bytes it takes to do it, read from the
// terminal description (terminfo) once at start. Everything the screen
// painter sends to the terminal comes from here.
#pragma once

#include <array>
#include <string>

namespace qv {

class TerminalCodes {
 public:
  // Loads the description of `term` (the value of TERM). False, with a
  // message naming TERM and what it lacks, when the type is unknown or
  // cannot do what the DOS screen needs (address the cursor).
  static bool load(const char* term, TerminalCodes& codes, std::string& error);

  // Cursor to row and column, both counted from 1.
  std::string moveTo(int row, int col) const;
  // Cursor to a column of its row; empty when the terminal cannot.
  std::string moveToColumn(int col) const;

  // Colours, when the terminal has at least 8: ANSI colour 0..7.
  bool hasColour() const { return colour_; }
  const std::string& foreground(int ansi) const { return fg_[static_cast<std::size_t>(ansi & 7)]; }
  const std::string& background(int ansi) const { return bg_[static_cast<std::size_t>(ansi & 7)]; }

  std::string name;
  std::string attributesOff;       // sgr0
  std::string reverse;             // rev (may be empty)
  std::string bold;                // bold (may be empty)
  std::string hideCursor;          // civis, or the DEC cursor mode (may be empty)
  std::string showCursor;          // cnorm, or the DEC cursor mode (may be empty)
  std::string insertCharacter;     // ich1 or ich 1: a blank inserted at the cursor (may be empty)
  std::string enterInsert;         // smir (may be empty)
  std::string leaveInsert;         // rmir
  std::string enterScreen;         // smcup: the alternate screen (may be empty)
  std::string leaveScreen;         // rmcup
  std::string clearScreen;         // home and erase all, without touching the scrollback
  std::string eraseToLineEnd;      // el (may be empty)
  bool lineFeedMovesDown = false;  // CR LF reaches column 1 of the next row
  bool autoMargin = false;         // am: writing the last column wraps
  bool lateWrap = false;           // xenl: ... only when the next character comes
  // A character can be put in before the cursor, pushing the row right.
  bool canInsert() const { return !insertCharacter.empty() || (!enterInsert.empty() && !leaveInsert.empty()); }
  int ownColumns = 80;  // the description's own size, for a window that tells none
  int ownLines = 24;

 private:
  std::string cup_;
  std::string hpa_;
  bool colour_ = false;
  std::array<std::string, 8> fg_{};
  std::array<std::string, 8> bg_{};
};

}  // namespace qv
