// The console on a real terminal: the DOS screen is mirrored into the
// terminal's top-left 80 x 25 cells on its alternate screen, keys are read as
// raw bytes and turned into PC keys. Row 26, where the terminal has one, shows
// the machine's status line; F12 swaps disks and never reaches the installer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/key_parser.h"
#include "console/machine_status.h"
#include "console/terminal_guard-posix.h"

struct screen;  // the screen library's SCREEN

namespace qv {

// The terminal went away (its input ended or hung up): no key can come.
struct TerminalLost : std::runtime_error {
  TerminalLost() : std::runtime_error("the terminal has gone away") {}
};

// The terminal's ANSI colour for a DOS colour: DOS counts black, blue, green,
// cyan, red, magenta, brown, grey; ANSI swaps blue with red and cyan with
// brown. Colours 8..15 are the bright forms of 0..7.
constexpr int ansiColour(int dosColour) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dosColour & 7];
}

class TerminalConsole : public Console {
 public:
  // Fails, with a message that says what is missing, when standard input or
  // output is not a terminal or the terminal type is unknown. Nothing is
  // drawn until setTextMode().
  static std::unique_ptr<TerminalConsole> open(std::string& error);
  ~TerminalConsole() override;

  // The status line of row 26 and the receiver of the swap key; may be null.
  void setMachineStatus(MachineStatus* status);

  // Cheap when nothing changed: the screen is redrawn only after the model
  // did, and then only the cells that differ.
  void present() override;
  // Leaves the alternate screen and puts the terminal's modes back.
  void handBack() override;

 protected:
  void onTextMode() override;
  std::string nextKey() override;
  void sleepUntilInput() override;

 private:
  explicit TerminalConsole(bool utf8) : utf8_(utf8) {}

  void startScreen();
  void readInput();
  void handleResize();
  void drawCell(int row, int col, const Cell& cell);
  void drawStatusLine();
  void drawSizeNotice();
  void stop();

  bool utf8_;
  bool colour_ = false;
  ::screen* curses_ = nullptr;
  TerminalGuard guard_;
  KeyParser parser_;
  MachineStatus* machineStatus_ = nullptr;
  bool inputLost_ = false;

  // What the terminal shows now, to redraw only what changed.
  std::array<Cell, ScreenModel::kRows * ScreenModel::kCols> shown_{};
  std::uint64_t shownVersion_ = 0;
  bool redrawAll_ = true;
  bool statusDirty_ = true;
  std::string shownStatus_;
  bool tooSmall_ = false;
};

}  // namespace qv
