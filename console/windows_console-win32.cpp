#include "console/windows_console-win32.h"

#include <stdexcept>
#include <vector>

#include "console/console_key_event.h"
#include "console/cp437.h"
#include "console/size_notice.h"

namespace qv {

namespace {

constexpr int kStatusRow = ScreenModel::kRows + 1;
constexpr WORD kPlain = 0x07;   // light grey on black, the console's own
constexpr WORD kMarked = 0x70;  // the status line: black on light grey
// Keys without the console's line editing, echo or Ctrl+C handling (Ctrl+C is
// a key), and without quick edit, whose selection would stop the program.
constexpr DWORD kInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

// What the control handler puts back; written before it is installed. The
// handler runs on a thread of its own, so the giving back is done once,
// by whichever comes first.
struct Saved {
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  HANDLE output = INVALID_HANDLE_VALUE;
  CONSOLE_CURSOR_INFO cursor{};
};
Saved gSaved;
volatile LONG gGivenBack = 1;
bool gOpen = false;
// Ctrl+C that came as a control event rather than as a key (a console that
// does not pass it as a key, as wine's on a terminal): counted on the
// handler's thread, taken as keys by the input reading, which the event wakes.
volatile LONG gCtrlC = 0;
HANDLE gWake = nullptr;

void giveBack() {
  if (InterlockedExchange(&gGivenBack, 1) != 0) return;
  SetConsoleActiveScreenBuffer(gSaved.output);
  SetConsoleCursorInfo(gSaved.output, &gSaved.cursor);
  SetConsoleMode(gSaved.input, gSaved.inputMode);
}

CHAR_INFO cellOf(const Cell& cell) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = static_cast<WCHAR>(cp437::displayCodePoint(cell.ch));
  // Colours 16..31 are the blinking forms of 0..15; the console has no blink.
  out.Attributes = static_cast<WORD>((cell.fg & 0x0F) | ((cell.bg & 0x07) << 4));
  return out;
}

bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

BOOL WINAPI WindowsConsole::controlHandler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // Ctrl+C is a key, as on the PC.
      InterlockedIncrement(&gCtrlC);
      if (gWake != nullptr) SetEvent(gWake);
      return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: giveBack(); return FALSE;
    default: return FALSE;
  }
}

bool WindowsConsole::attached() {
  return isConsoleHandle(GetStdHandle(STD_INPUT_HANDLE)) && isConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

std::unique_ptr<WindowsConsole> WindowsConsole::open(std::string& error) {
  if (!attached()) {
    error =
        "standard input or output is not a console: start qv-install in a console window (or replay an answers file "
        "with --replay)";
    return nullptr;
  }
  if (gOpen) {
    error = "the console is in use already";
    return nullptr;
  }
  std::unique_ptr<WindowsConsole> console(
      new WindowsConsole(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)));
  gOpen = true;
  return console;
}

WindowsConsole::~WindowsConsole() {
  stop();
  gOpen = false;
}

void WindowsConsole::setMachineStatus(MachineStatus* status) {
  machineStatus_ = status;
  statusValid_ = false;
}

void WindowsConsole::onTextMode() {
  if (!started_) startScreen();
  shownValid_ = false;
  present();
}

void WindowsConsole::startScreen() {
  // The buffer the window shows now, by a handle of its own: a standard
  // output handle may follow whichever buffer is active (it does under wine).
  earlier_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  gSaved.input = input_;
  gSaved.output = earlier_ != INVALID_HANDLE_VALUE ? earlier_ : output_;
  const auto fail = [this](const char* what) {
    if (earlier_ != INVALID_HANDLE_VALUE) CloseHandle(earlier_);
    earlier_ = INVALID_HANDLE_VALUE;
    throw std::runtime_error(what);
  };
  if (!GetConsoleMode(input_, &gSaved.inputMode)) fail("cannot read the console's input mode");
  if (!GetConsoleCursorInfo(gSaved.output, &gSaved.cursor)) gSaved.cursor = {25, TRUE};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(gSaved.output, &info)) fail("cannot read the console window's size");

  screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen_ == INVALID_HANDLE_VALUE) fail("cannot make a screen buffer in the console");
  // The buffer is as large as the window, so that there is nothing to scroll.
  const COORD window{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                     static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  SetConsoleScreenBufferSize(screen_, window);
  SetConsoleTextAttribute(screen_, kPlain);

  InterlockedExchange(&gGivenBack, 0);
  InterlockedExchange(&gCtrlC, 0);
  if (gWake == nullptr) gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(controlHandler, TRUE);
  started_ = true;
  if (!SetConsoleMode(input_, kInputMode) || !SetConsoleActiveScreenBuffer(screen_)) {
    stop();
    throw std::runtime_error("cannot take over the console window");
  }
  takeWindowChange();
  clearWindow();
  cursorShown_ = -1;
  placeCursor();
}

void WindowsConsole::stop() {
  if (!started_) return;
  giveBack();
  SetConsoleCtrlHandler(controlHandler, FALSE);
  CloseHandle(screen_);
  screen_ = INVALID_HANDLE_VALUE;
  if (earlier_ != INVALID_HANDLE_VALUE) CloseHandle(earlier_);
  earlier_ = INVALID_HANDLE_VALUE;
  started_ = false;
}

void WindowsConsole::handBack() {
  Console::handBack();
  stop();
}

bool WindowsConsole::takeWindowChange() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen_, &info)) return false;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns == columns_ && lines == lines_ && info.srWindow.Left == left_ && info.srWindow.Top == top_) return false;
  columns_ = columns;
  lines_ = lines;
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  // Painted afresh, whatever the window shows now, the cursor placed again.
  shownValid_ = false;
  statusValid_ = false;
  noticeShown_ = false;
  cursorShown_ = -1;
  return true;
}

void WindowsConsole::clearWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(screen_, kPlain, cells, COORD{0, 0}, &written);
}

void WindowsConsole::writeRow(int row, const CHAR_INFO* cells, int count) {
  SMALL_RECT where{left_, static_cast<SHORT>(top_ + row - 1), static_cast<SHORT>(left_ + count - 1),
                   static_cast<SHORT>(top_ + row - 1)};
  WriteConsoleOutputW(screen_, cells, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &where);
}

void WindowsConsole::present() {
  if (!started_) return;
  takeWindowChange();
  if (!fits()) {
    if (!noticeShown_) paintSizeNotice();
    return;
  }
  paintScreen();
}

void WindowsConsole::paintScreen() {
  if (!shownValid_) {
    clearWindow();
    statusValid_ = false;  // the clearing took row 26 too
  }
  if (!shownValid_ || screen().version() != shownVersion_) {
    CHAR_INFO row[ScreenModel::kCols];
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
      CHAR_INFO* was = &shown_[static_cast<std::size_t>((r - 1) * ScreenModel::kCols)];
      bool changed = !shownValid_;
      for (int c = 1; c <= ScreenModel::kCols; ++c) {
        row[c - 1] = cellOf(screen().cell(r, c));
        changed = changed || !sameCell(row[c - 1], was[c - 1]);
      }
      if (!changed) continue;
      writeRow(r, row, ScreenModel::kCols);
      std::copy(row, row + ScreenModel::kCols, was);
    }
    shownValid_ = true;
    shownVersion_ = screen().version();
  }

  if (lines_ >= kStatusRow) {
    std::string text = machineStatus_ != nullptr ? machineStatus_->statusLine() : std::string();
    text.resize(std::min<std::size_t>(text.size(), ScreenModel::kCols - 1));
    for (char& ch : text)
      if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ch = '?';
    if (!statusValid_ || text != shownStatus_) {
      CHAR_INFO row[ScreenModel::kCols];
      for (int c = 0; c < ScreenModel::kCols; ++c) {
        const bool inText = c < static_cast<int>(text.size());
        row[c].Char.UnicodeChar = inText ? static_cast<WCHAR>(text[static_cast<std::size_t>(c)]) : L' ';
        row[c].Attributes = inText ? kMarked : kPlain;
      }
      writeRow(kStatusRow, row, ScreenModel::kCols);
      shownStatus_ = text;
      statusValid_ = true;
    }
  }
  noticeShown_ = false;
  placeCursor();
}

void WindowsConsole::paintSizeNotice() {
  clearWindow();
  shownValid_ = false;
  statusValid_ = false;
  const std::vector<std::string> lines = sizeNoticeLines(columns_, lines_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<CHAR_INFO> row(lines[i].size());
    for (std::size_t c = 0; c < row.size(); ++c) {
      row[c].Char.UnicodeChar = static_cast<WCHAR>(static_cast<unsigned char>(lines[i][c]));
      row[c].Attributes = kPlain;
    }
    if (!row.empty()) writeRow(static_cast<int>(i) + 1, row.data(), static_cast<int>(row.size()));
  }
  if (cursorShown_ != 0) {
    CONSOLE_CURSOR_INFO hidden{gSaved.cursor.dwSize, FALSE};
    SetConsoleCursorInfo(screen_, &hidden);
    cursorShown_ = 0;
  }
  noticeShown_ = true;
}

void WindowsConsole::placeCursor() {
  const ScreenModel& model = screen();
  if (model.cursorVisible()) {
    if (cursorShown_ != 1 || cursorRow_ != model.cursorRow() || cursorCol_ != model.cursorCol()) {
      SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(left_ + model.cursorCol() - 1),
                                              static_cast<SHORT>(top_ + model.cursorRow() - 1)});
      cursorRow_ = model.cursorRow();
      cursorCol_ = model.cursorCol();
    }
    if (cursorShown_ != 1) {
      CONSOLE_CURSOR_INFO shown{gSaved.cursor.dwSize != 0 ? gSaved.cursor.dwSize : 25, TRUE};
      SetConsoleCursorInfo(screen_, &shown);
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    CONSOLE_CURSOR_INFO hidden{gSaved.cursor.dwSize != 0 ? gSaved.cursor.dwSize : 25, FALSE};
    SetConsoleCursorInfo(screen_, &hidden);
    cursorShown_ = 0;
  }
}

void WindowsConsole::readInput() {
  // Bounded: a flood of input must not keep the installer from its work.
  std::vector<KeyEvent> keys;
  for (LONG n = InterlockedExchange(&gCtrlC, 0); n > 0; --n) keys.push_back({KeyEvent::Kind::Key, "\x03"});
  for (int round = 0; round < 16 && !lost_; ++round) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
      lost_ = true;
      break;
    }
    if (waiting == 0) break;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, records, 64, &read)) {
      lost_ = true;
      break;
    }
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;  // window, focus, menu and mouse events
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      translateKeyEvent({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
                         static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState},
                        keys);
    }
  }
  // The user cannot see what a key typed at the size notice would answer.
  if (fits()) keys_.insert(keys_.end(), keys.begin(), keys.end());
}

std::string WindowsConsole::nextKey() {
  if (started_ && takeWindowChange()) present();
  readInput();
  while (!keys_.empty()) {
    KeyEvent event = std::move(keys_.front());
    keys_.pop_front();
    if (event.kind == KeyEvent::Kind::Key) return event.key;
    // The disk keys belong to the machine, not to the installer.
    if (machineStatus_ == nullptr) continue;
    if (event.kind == KeyEvent::Kind::Swap)
      machineStatus_->swapDisk();
    else
      machineStatus_->selectNextDrive();
    present();
  }
  return {};
}

void WindowsConsole::sleepUntilInput() {
  if (!keys_.empty()) return;
  if (lost_) throw std::runtime_error("the console has gone away");
  // Not every console tells of a change of the window's size (wine's does
  // not): the size is looked at again now and then while waiting.
  const HANDLE waitFor[] = {input_, gWake};
  if (WaitForMultipleObjects(gWake != nullptr ? 2 : 1, waitFor, FALSE, 200) == WAIT_FAILED) lost_ = true;
  present();
}

}  // namespace qv
