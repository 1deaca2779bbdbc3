// Printing a fixed text at its place: every screen of the installer is built
// from these two moves.
#pragma once

#include <initializer_list>
#include <string_view>

#include "console/console.h"

namespace qv {

// Moves to (row, col), prints the text and ends the line.
inline void printAt(Console& console, int row, int col, std::string_view text) {
  console.moveCursor(row, col);
  console.printText(text);
  console.endLine();
}

// Prints a line made of several pieces from the cursor, one printText per
// piece so that each piece is fitted by itself, then ends the line.
inline void printPieces(Console& console, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) console.printText(piece);
  console.endLine();
}

}  // namespace qv
