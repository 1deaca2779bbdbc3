// The console in the Windows console window: the DOS screen is written as
// cells with their attributes (a DOS attribute byte is a console attribute)
// into the window's top-left 80 x 25 cells, on a screen buffer of its own,
// the console's counterpart of a terminal's alternate screen. Keys come from
// the console's input events. Row 26, where the window has one, shows the
// machine's status line; the disk keys act on the machine and never reach
// the installer.
//
// The window's earlier buffer, its cursor and the input modes are given back
// on every way out: the end of the run, an error, and Ctrl+Break, the window
// closed, logging off or shutting down, which end the run as a signal does on
// Linux. Ctrl+C is a key. Only one may be open at a time.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "console/host_console.h"
#include "console/key_parser.h"

namespace qv {

class WindowsConsole : public HostConsole {
 public:
  static bool attached();
  // Fails, with a message that says what is missing, when standard input
  // or output is not a console.
  static std::unique_ptr<WindowsConsole> open(std::string& error);
  ~WindowsConsole() override;

  void setMachineStatus(MachineStatus* status) override;

  // Cheap when nothing changed: only the rows that differ from what the
  // window shows are written.
  void present() override;
  // The window's earlier buffer and modes come back.
  void handBack() override;

  // Installed while the text mode is on: Ctrl+Break, the window closed,
  // logging off and shutting down give the window back, then let the
  // default handler end the program. Ctrl+C, where a console sends it as an
  // event and not as a key, becomes the key.
  static BOOL WINAPI controlHandler(DWORD event);

  // The buffer the DOS screen is written to (for tests that read it back);
  // INVALID_HANDLE_VALUE before the text mode.
  HANDLE screenBuffer() const { return screen_; }

 protected:
  void onTextMode() override;
  std::string nextKey() override;
  void sleepUntilInput() override;

 private:
  WindowsConsole(HANDLE input, HANDLE output) : input_(input), output_(output) {}

  void startScreen();
  void stop();
  // Reads the window's size; true when it changed since the last look.
  bool takeWindowChange();
  bool fits() const { return columns_ >= ScreenModel::kCols && lines_ >= ScreenModel::kRows; }
  void readInput();
  void paintScreen();
  void paintSizeNotice();
  void clearWindow();
  void writeRow(int row, const CHAR_INFO* cells, int count);
  void placeCursor();

  HANDLE input_;
  HANDLE output_;                          // standard output
  HANDLE earlier_ = INVALID_HANDLE_VALUE;  // the buffer the window showed at start
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  MachineStatus* machineStatus_ = nullptr;
  bool started_ = false;
  bool lost_ = false;  // the console's input failed: no key can come

  SHORT left_ = 0;  // the window's place in the buffer
  SHORT top_ = 0;
  int columns_ = ScreenModel::kCols;
  int lines_ = ScreenModel::kRows;

  std::deque<KeyEvent> keys_;

  // What the window shows; meaningless while `shownValid_` is false.
  std::array<CHAR_INFO, ScreenModel::kRows * ScreenModel::kCols> shown_{};
  bool shownValid_ = false;
  std::string shownStatus_;
  bool statusValid_ = false;
  bool noticeShown_ = false;
  std::uint64_t shownVersion_ = 0;
  int cursorShown_ = -1;  // -1 not known, 0 hidden, 1 shown
  int cursorRow_ = 0;
  int cursorCol_ = 0;
};

}  // namespace qv
