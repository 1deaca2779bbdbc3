// The console on a real terminal: the DOS screen is mirrored into the
// terminal's top-left 80 x 25 cells on its alternate screen, keys are read as
// raw bytes and turned into PC keys. Row 26, where the terminal has one, shows
// the machine's status line; the disk keys act on the machine and never reach
// the installer.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/host_console.h"
#include "console/key_parser.h"
#include "console/machine_status.h"
#include "console/screen_painter.h"
#include "console/terminal_codes.h"
#include "console/terminal_guard.h"

namespace qv {

// The terminal went away (its input ended or hung up): no key can come.
struct TerminalLost : std::runtime_error {
  TerminalLost() : std::runtime_error("the terminal has gone away") {}
};

class TerminalConsole : public HostConsole {
 public:
  // Fails, with a message that says what is missing, when standard input or
  // output is not a terminal, or the terminal type (TERM) is unknown or
  // cannot address the cursor. Nothing is drawn until setTextMode().
  static std::unique_ptr<TerminalConsole> open(std::string& error);
  ~TerminalConsole() override;

  // The status line of row 26 and the receiver of the disk keys; may be null.
  void setMachineStatus(MachineStatus* status) override;

  // Cheap when nothing changed: the terminal is written to only after the
  // model or the status line did, and then only for the cells that differ.
  void present() override;
  // Leaves the alternate screen and puts the terminal's modes back.
  void handBack() override;

 protected:
  void onTextMode() override;
  std::string nextKey() override;
  void sleepUntilInput() override;

 private:
  TerminalConsole(const TerminalCodes& codes, bool utf8) : codes_(codes), painter_(codes_, utf8) {}

  void startScreen();
  void readInput();
  void dropKeysWhileTooSmall();
  void takeWindowChange();
  void stop();

  TerminalCodes codes_;
  ScreenPainter painter_;
  TerminalGuard guard_;
  KeyParser parser_;
  MachineStatus* machineStatus_ = nullptr;
  bool started_ = false;
  bool inputLost_ = false;

  std::uint64_t shownVersion_ = 0;
  bool repaint_ = true;  // the terminal needs a paint whatever the model's version
  std::string shownStatus_;
};

}  // namespace qv
