#include "console/terminal_console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/cp437.h"

namespace qv {

namespace {

constexpr int kPairs = 64;  // every foreground with every background of 0..7

short pairOf(std::uint8_t fg, std::uint8_t bg) { return static_cast<short>(1 + (fg & 7) * 8 + (bg & 7)); }

bool isControl(std::uint8_t code) { return code < 32 || code == 127; }

// Declared here, defined at the end of the file: the terminfo header defines
// macros with common names, so nothing may follow it.
bool terminalTypeKnown(std::string& error);

// A terminfo string without its padding marks ("$<5>"), or the fallback.
std::string capability(const char* name, const char* fallback) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return fallback;
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal; start qv-install in a terminal window";
    return nullptr;
  }
  // Only the character type: it decides how characters reach the terminal,
  // while number formats and the like stay as the program expects them.
  std::setlocale(LC_CTYPE, "");
  if (!terminalTypeKnown(error)) return nullptr;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(utf8));
  if (!console->guard_.saveMode(STDIN_FILENO)) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  return console;
}

TerminalConsole::~TerminalConsole() { stop(); }

void TerminalConsole::setMachineStatus(MachineStatus* status) {
  machineStatus_ = status;
  statusDirty_ = true;
}

void TerminalConsole::onTextMode() {
  // The alternate screen is the text mode: entering it is what starts the
  // screen library.
  if (curses_ == nullptr) startScreen();
  redrawAll_ = true;
  statusDirty_ = true;
  present();
}

void TerminalConsole::startScreen() {
  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) throw std::runtime_error("cannot start the terminal screen");
  set_term(curses_);
  raw();  // Ctrl+C and the rest are keys
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are read as bytes and decoded here
  typeahead(-1);          // never cut a redraw short because a key is waiting
  if (has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS > kPairs) {
    colour_ = true;
    // Pair 0 stays the terminal's own colours, for row 26 and whatever lies
    // beyond the DOS screen.
    use_default_colors();
    for (int fg = 0; fg < 8; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        init_pair(pairOf(static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)),
                  static_cast<short>(ansiColour(fg)), static_cast<short>(ansiColour(bg)));
  }
  curs_set(0);

  // What the signal path writes: cancel a half-written sequence, attributes
  // off, cursor on, out of the alternate screen.
  const std::string restore =
      "\x18" + capability("sgr0", "\x1b[0m") + capability("cnorm", "\x1b[?25h") + capability("rmcup", "\x1b[?1049l");
  std::string error;
  if (!guard_.install(restore, error)) {
    stop();
    throw std::runtime_error(error);
  }
  handleResize();
}

void TerminalConsole::stop() {
  if (curses_ == nullptr) {
    guard_.uninstall();
    return;
  }
  curs_set(1);
  endwin();
  guard_.uninstall();
  delscreen(curses_);
  curses_ = nullptr;
  std::fflush(stdout);
}

void TerminalConsole::handBack() {
  Console::handBack();
  stop();
}

void TerminalConsole::handleResize() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  tooSmall_ = LINES < ScreenModel::kRows || COLS < ScreenModel::kCols;
  wclear(stdscr);  // the next refresh starts from a blank terminal
  redrawAll_ = true;
  statusDirty_ = true;
}

void TerminalConsole::drawCell(int row, int col, const Cell& cell) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (colour_) {
    pair = pairOf(cell.fg, cell.bg);
    if (cell.fg & 8) attrs |= A_BOLD;
  } else if ((cell.bg & 7) != 0) {
    attrs |= A_REVERSE;  // a monochrome terminal shows a light background reversed
  }
  if (utf8_) {
    const wchar_t text[2] = {isControl(cell.ch) ? L' ' : static_cast<wchar_t>(cp437::toCodePoint(cell.ch)), L'\0'};
    cchar_t wide;
    if (setcchar(&wide, text, attrs, pair, nullptr) == OK) {
      // The bottom-right cell of the terminal reports an error though it is drawn.
      mvwadd_wch(stdscr, row - 1, col - 1, &wide);
      return;
    }
  }
  const char ascii = isControl(cell.ch) ? ' ' : cp437::toAscii(cell.ch);
  mvwaddch(stdscr, row - 1, col - 1, static_cast<chtype>(static_cast<unsigned char>(ascii)) | attrs | COLOR_PAIR(pair));
}

void TerminalConsole::drawStatusLine() {
  shownStatus_ = machineStatus_ != nullptr ? machineStatus_->statusLine() : std::string();
  if (LINES <= ScreenModel::kRows) return;
  wattrset(stdscr, A_NORMAL);
  wmove(stdscr, ScreenModel::kRows, 0);
  wclrtoeol(stdscr);
  if (!shownStatus_.empty()) {
    wattrset(stdscr, A_REVERSE);
    mvwaddnstr(stdscr, ScreenModel::kRows, 0, shownStatus_.c_str(), ScreenModel::kCols);
    wattrset(stdscr, A_NORMAL);
  }
}

void TerminalConsole::drawSizeNotice() {
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  // Two lines, so that an 80-column window does not break a word.
  const std::string size = "(It is " + std::to_string(COLS) + " x " + std::to_string(LINES) + " now.)";
  mvwaddstr(stdscr, 0, 0, "Please make this window at least 80 columns wide and 25 rows high.");
  mvwaddstr(stdscr, getcury(stdscr) + 1, 0, size.c_str());
  curs_set(0);
  leaveok(stdscr, TRUE);
  wrefresh(stdscr);
}

void TerminalConsole::present() {
  if (curses_ == nullptr) return;
  if (guard_.takeResize()) handleResize();
  if (tooSmall_) {
    if (redrawAll_) drawSizeNotice();
    redrawAll_ = false;
    return;
  }
  const ScreenModel& model = screen();
  if (!redrawAll_ && !statusDirty_ && model.version() == shownVersion_) return;

  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell& cell = model.cell(row, col);
      Cell& shown = shown_[static_cast<std::size_t>((row - 1) * ScreenModel::kCols + (col - 1))];
      if (!redrawAll_ && shown == cell) continue;
      drawCell(row, col, cell);
      shown = cell;
    }
  }
  if (redrawAll_ || statusDirty_ || (machineStatus_ != nullptr && machineStatus_->statusLine() != shownStatus_))
    drawStatusLine();

  if (model.cursorVisible()) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, model.cursorRow() - 1, model.cursorCol() - 1);
    curs_set(1);
  } else {
    leaveok(stdscr, TRUE);  // the hidden cursor may stay wherever drawing left it
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
  shownVersion_ = model.version();
  redrawAll_ = false;
  statusDirty_ = false;
}

void TerminalConsole::readInput() {
  // Bounded: a flood of input must not keep the installer from its work.
  for (int round = 0; round < 16 && !inputLost_; ++round) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return;
    if (in.revents & POLLIN) {
      char buffer[512];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        parser_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), KeyParser::Clock::now());
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
      inputLost_ = true;  // end of input, or the terminal hung up
      return;
    }
    if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) inputLost_ = true;
    return;
  }
}

std::string TerminalConsole::nextKey() {
  readInput();
  parser_.tick(KeyParser::Clock::now());
  while (std::optional<KeyEvent> event = parser_.next()) {
    if (event->kind == KeyEvent::Kind::Swap) {
      // The swap key belongs to the machine, not to the installer.
      if (machineStatus_ != nullptr) {
        machineStatus_->swapDisk();
        statusDirty_ = true;
        present();
      }
      continue;
    }
    return event->key;
  }
  return {};
}

void TerminalConsole::sleepUntilInput() {
  if (parser_.hasEvent()) return;
  if (inputLost_) throw TerminalLost();
  int timeout = -1;  // no Escape pending: sleep until a key or a signal
  if (const std::optional<KeyParser::TimePoint> deadline = parser_.deadline()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - KeyParser::Clock::now());
    timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {guard_.wakeFd(), POLLIN, 0}};
  const nfds_t count = guard_.wakeFd() >= 0 ? 2 : 1;
  if (poll(fds, count, timeout) > 0 && count == 2 && (fds[1].revents & POLLIN)) present();  // a window change
}

}  // namespace qv

// Last, for the reason given at its declaration.
#include <term.h>

namespace qv {
namespace {

bool terminalTypeKnown(std::string& error) {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    const char* term = std::getenv("TERM");
    error = term == nullptr || *term == '\0'
                ? std::string("TERM is not set; set it to the type of this terminal")
                : std::string("the terminal type TERM=") + term + " is unknown; set TERM to a known type";
    return false;
  }
  del_curterm(cur_term);  // the screen is set up for real in onTextMode
  return true;
}

}  // namespace
}  // namespace qv
