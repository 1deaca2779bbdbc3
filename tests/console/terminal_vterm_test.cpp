// The terminal console's output read back by a terminal emulator (libvterm):
// the console runs in a child on a pseudo terminal of its own, draws screens
// like the installer's and after each one sends its screen model to the
// parent; the parent feeds everything the child wrote into libvterm and
// compares every cell of the DOS screen, character and colours, with that
// model. libvterm erases in the current background colour, as xterm and the
// Linux console do (bce), so a cell that relies on an erase shows up here
// in the wrong colours.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "console/cp437.h"
#include "console/terminal_console.h"

namespace qv {
namespace {

constexpr int kCells = ScreenModel::kRows * ScreenModel::kCols;

// What the child sends after each step: the model's cells and cursor.
struct Snapshot {
  Cell cells[kCells];
  int cursorRow, cursorCol;
  bool cursorVisible;
};

class FixedStatus : public MachineStatus {
 public:
  std::string statusLine() const override { return "A: disk " + std::to_string(swaps + 1) + " of 2"; }
  void swapDisk() override { ++swaps; }
  void selectNextDrive() override {}
  int swaps = 0;
};

// The child's side: steps that draw, each followed by a snapshot and a wait
// for the parent's go-ahead (a byte on `ack`), so that the parent compares a
// screen that is complete.
using Step = std::function<void(TerminalConsole&)>;

void childRun(const std::vector<Step>& steps, int report, int ack) {
  std::string error;
  auto console = TerminalConsole::open(error);
  if (!console) {
    std::fprintf(stderr, "%s\n", error.c_str());
    _exit(3);
  }
  FixedStatus status;
  console->setMachineStatus(&status);
  console->setTextMode();
  for (const Step& step : steps) {
    step(*console);
    console->present();
    Snapshot snap{};
    for (int r = 1; r <= ScreenModel::kRows; ++r)
      for (int c = 1; c <= ScreenModel::kCols; ++c)
        snap.cells[(r - 1) * ScreenModel::kCols + (c - 1)] = console->screen().cell(r, c);
    snap.cursorRow = console->screen().cursorRow();
    snap.cursorCol = console->screen().cursorCol();
    snap.cursorVisible = console->screen().cursorVisible();
    (void)!write(report, &snap, sizeof snap);
    char go;
    if (read(ack, &go, 1) != 1) break;
  }
  console->handBack();
  _exit(0);
}

// The emulator on the parent's side.
class Emulator {
 public:
  Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.movecursor = [](VTermPos pos, VTermPos, int visible, void* user) {
      auto* self = static_cast<Emulator*>(user);
      self->cursor_ = pos;
      self->cursorVisible_ = visible != 0;
      return 1;
    };
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible_ = value->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void feed(const char* bytes, std::size_t n) {
    if (!watchLastCell_) {
      vterm_input_write(vt_, bytes, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (printsACharacter(static_cast<unsigned char>(bytes[i]))) {
        VTermPos at{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
        if (at.row == rows_ - 1 && at.col == cols_ - 1) ++lastCellWrites_;
      }
      vterm_input_write(vt_, bytes + i, 1);
    }
  }
  void resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    rows_ = rows;
    cols_ = cols;
  }
  // Counts the characters written while the cursor stands in the window's
  // last cell: on a terminal that wraps at once, each of them scrolls it.
  void watchLastCell() { watchLastCell_ = true; }
  int lastCellWrites() const { return lastCellWrites_; }

  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell out{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &out);
    return out;
  }
  std::string rowText(int row, int cols) const {
    std::string text;
    for (int c = 1; c <= cols; ++c) {
      const uint32_t ch = cell(row, c).chars[0];
      text.push_back(ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?');
    }
    return text;
  }
  VTermPos cursor() const { return cursor_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  // Whether `byte` is the first byte of a character written to the screen,
  // outside control sequences.
  bool printsACharacter(unsigned char byte) {
    switch (escape_) {
      case Escape::None:
        if (byte == 0x1b) {
          escape_ = Escape::Started;
          return false;
        }
        return byte >= 0x20 && byte != 0x7f && (byte < 0x80 || byte >= 0xc0);
      case Escape::Started:
        escape_ = byte == '[' ? Escape::Csi : byte >= 0x20 && byte <= 0x2f ? Escape::Started : Escape::None;
        return false;
      case Escape::Csi:
        if (byte >= 0x40 && byte <= 0x7e) escape_ = Escape::None;
        return false;
    }
    return false;
  }

  int rows_;
  int cols_;
  VTermPos cursor_{0, 0};
  bool cursorVisible_ = true;
  bool watchLastCell_ = false;
  int lastCellWrites_ = 0;
  enum class Escape { None, Started, Csi } escape_ = Escape::None;
};

std::string colourName(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&c)) return std::to_string(c.indexed.idx);
  return "rgb";
}

// Every cell of the DOS screen as the model has it; at most a few
// differences reported.
std::string compare(const Emulator& emu, const Snapshot& snap, bool colour) {
  std::string problems;
  int count = 0;
  for (int r = 1; r <= ScreenModel::kRows; ++r)
    for (int c = 1; c <= ScreenModel::kCols; ++c) {
      const Cell& want = snap.cells[(r - 1) * ScreenModel::kCols + (c - 1)];
      const VTermScreenCell got = emu.cell(r, c);
      const char32_t wantCh = want.ch < 32 || want.ch == 127 ? U' ' : cp437::toCodePoint(want.ch);
      const char32_t gotCh = got.chars[0] == 0 ? U' ' : got.chars[0];
      std::string wantColours, gotColours;
      if (colour) {
        wantColours = std::to_string(ansiColour(want.fg)) + "/" + std::to_string(ansiColour(want.bg));
        gotColours =
            colourName(got.fg, true) + "/" + colourName(got.bg, false) + (got.attrs.reverse ? " reversed" : "");
      } else {
        wantColours = (want.bg & 7) > (want.fg & 7) ? "reversed" : "plain";
        gotColours = std::string(got.attrs.reverse ? "reversed" : "plain") +
                     (VTERM_COLOR_IS_DEFAULT_BG(&got.bg) && VTERM_COLOR_IS_DEFAULT_FG(&got.fg) ? "" : " coloured");
      }
      if (wantCh == gotCh && wantColours == gotColours) continue;
      if (++count <= 5)
        problems += "row " + std::to_string(r) + " column " + std::to_string(c) + ": expected U+" +
                    std::to_string(static_cast<unsigned>(wantCh)) + " " + wantColours + ", terminal shows U+" +
                    std::to_string(static_cast<unsigned>(gotCh)) + " " + gotColours + "\n";
    }
  if (count > 5) problems += std::to_string(count - 5) + " more\n";
  if (!snap.cursorVisible && emu.cursorVisible()) problems += "the cursor shows\n";
  if (snap.cursorVisible) {
    if (!emu.cursorVisible()) problems += "the cursor is hidden\n";
    if (emu.cursor().row != snap.cursorRow - 1 || emu.cursor().col != snap.cursorCol - 1)
      problems += "the cursor is at row " + std::to_string(emu.cursor().row + 1) + " column " +
                  std::to_string(emu.cursor().col + 1) + ", expected " + std::to_string(snap.cursorRow) + "," +
                  std::to_string(snap.cursorCol) + "\n";
  }
  return problems;
}

// Reads what the child writes until it has been quiet for `quietMs`.
void pump(int master, Emulator& emu, int quietMs) {
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) return;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    emu.feed(buffer, static_cast<std::size_t>(n));
  }
}

// After a step has been compared, while the child goes on with the next
// one, the parent may act on the terminal (resize it, type).
using Between = std::function<void(int master, Emulator&, int step)>;

// The terminal type's description: auto margins without the late wrap.
bool wrapsAtOnce(const char* term) {
  TerminalCodes codes;
  std::string error;
  return TerminalCodes::load(term, codes, error) && codes.autoMargin && !codes.lateWrap;
}

// Runs the steps on a terminal of type `term` in a window of 80 columns and
// `rows` rows; returns the problems found, step by step.
std::string runAndCompare(const char* term, const std::vector<Step>& steps, const Between& between = {},
                          int rows = 26) {
  int report[2], ack[2];
  if (pipe(report) != 0 || pipe(ack) != 0) return "pipe failed";
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    alarm(20);
    close(report[0]);
    close(ack[1]);
    setenv("TERM", term, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    childRun(steps, report[1], ack[0]);
  }
  close(report[1]);
  close(ack[0]);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  Emulator emu(rows, 80);
  emu.watchLastCell();
  const bool colour = std::string(term) != "vt100" && std::string(term) != "vt220";
  std::string problems;
  for (int step = 0; step < static_cast<int>(steps.size()); ++step) {
    Snapshot snap{};
    std::size_t got = 0;
    while (got < sizeof snap) {
      pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
      if (poll(fds, 2, 10000) <= 0) break;
      if (fds[0].revents & POLLIN) pump(master, emu, 0);
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(report[0], reinterpret_cast<char*>(&snap) + got, sizeof snap - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    }
    if (got < sizeof snap) {
      problems += "step " + std::to_string(step) + ": the child sent no screen\n";
      break;
    }
    pump(master, emu, 50);  // the pty may pass the last bytes on late
    const std::string found = compare(emu, snap, colour);
    if (!found.empty()) problems += "step " + std::to_string(step) + ":\n" + found;
    (void)!write(ack[1], "g", 1);
    if (between) between(master, emu, step);
  }
  close(ack[1]);
  pump(master, emu, 200);
  // libvterm waits for the next character before it wraps, as most
  // terminals do; one that wraps at once scrolls when its last cell is written.
  if (wrapsAtOnce(term) && rows == ScreenModel::kRows && emu.lastCellWrites() > 0)
    problems += std::to_string(emu.lastCellWrites()) + " characters written in the last cell, which scrolls\n";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) problems += "the child ended badly\n";
  close(master);
  close(report[0]);
  return problems;
}

void printAt(Console& console, int row, int col, std::string_view text) {
  console.moveCursor(row, col);
  console.printText(text);
}

// Screens like the installer's: the first screen on the start colours, the
// title panel on a blue screen, a double-line box, a name typed and erased,
// a scroll, the monochrome colours.
std::vector<Step> installerLikeSteps() {
  return {
      [](TerminalConsole& c) {
        printAt(c, 12, 18, "Are you using a color monitor  ( Y or N ) [Y] ");
        printAt(c, 20, 10, "You may use the ESCAPE key to exit any time during installation");
      },
      [](TerminalConsole& c) {
        c.setColours(7, 1);
        c.clearScreen();
        c.setColours(1, 7);
        for (int row = 3; row <= 7; ++row) printAt(c, row, 25, std::string(33, ' '));
        printAt(c, 4, 25, "       QUENNORAL  VISTRAK");
        c.setColours(7, 1);
        printAt(c, 17, 8, " Continue with the installation of QV  ( Y or N ) [Y] ");
      },
      [](TerminalConsole& c) {
        c.setColours(1, 7);
        printAt(c, 9, 12, " \xc9" + std::string(55, '\xcd') + "\xbb ");
        printAt(c, 10, 12, " \xba                  ****  WARNING  ****                  \xba ");
        printAt(c, 11, 12, " \xc8" + std::string(55, '\xcd') + "\xbc ");
        c.setColours(7, 1);
        printAt(c, 19, 10, "Enter a name for the sub-directory [\\QV]: ");
        c.setCursorVisible(true);
      },
      [](TerminalConsole& c) {
        // A typed name, one present per key as when a user types it.
        for (char ch : std::string("\\QUENNORAL\\VISTRAK\\V4")) {
          c.printText(std::string(1, ch));
          c.present();
        }
      },
      [](TerminalConsole& c) {
        c.setCursorVisible(false);
        for (int i = 0; i < 30; ++i) {  // rows 1..24 scroll, row 25 stays
          c.printText("line " + std::to_string(i));
          c.endLine();
        }
      },
      [](TerminalConsole& c) {
        c.setColours(7, 0);
        c.clearScreen();
        c.setColours(0, 7);
        printAt(c, 14, 18, " Program installation was ** NOT ** successful ");
        c.setColours(7, 0);
        printAt(c, 25, 1, std::string(79, '-'));
      },
      [](TerminalConsole& c) {
        // The last two cells of the screen in colours of their own, then
        // the last one alone.
        c.setColours(1, 7);
        printAt(c, 25, 79, "ab");
      },
      [](TerminalConsole& c) {
        c.setColours(7, 1);
        printAt(c, 25, 80, "c");
      },
  };
}

class TerminalOnEmulator : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(TerminalOnEmulator, EveryCellShowsTheModelsCharacterAndColours) {
  const auto [term, rows] = GetParam();
  EXPECT_EQ(runAndCompare(term, installerLikeSteps(), {}, rows), "") << "TERM=" << term << ", " << rows << " rows";
}

// Every terminal type qv-install is used on, in a window of exactly the DOS
// screen and in one with the status row: xterm and linux erase in the
// current background colour (bce); screen, tmux and rxvt are drawn through
// the same rules; xterm-color and ansi have no way to hide the cursor in
// their descriptions, and ansi scrolls when its last cell is written; vt100
// and vt220 have no colours.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalOnEmulator,
                         ::testing::Combine(::testing::Values("xterm", "xterm-256color", "xterm-color", "linux",
                                                              "screen", "screen-256color", "tmux", "tmux-256color",
                                                              "rxvt", "rxvt-unicode-256color", "ansi", "vt100",
                                                              "vt220"),
                                            ::testing::Values(25, 26)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name + "_" + std::to_string(std::get<1>(info.param)) + "_rows";
                         });

TEST(TerminalOnEmulator, AfterTheWindowWasTooSmallTheScreenComesBackAsItWasAndTypedKeysAnswerNothing) {
  const std::vector<Step> steps = {
      [](TerminalConsole& c) {
        c.setColours(7, 1);
        c.clearScreen();
        printAt(c, 12, 18, "Are you using a color monitor  ( Y or N ) [Y] ");
      },
      [](TerminalConsole& c) {
        // Meanwhile the parent makes the window small, types, makes it large
        // again and types k.
        std::string key;
        while ((key = c.pollKey()).empty()) c.waitForKey();
        printAt(c, 1, 1, "key " + key);
      },
  };
  const Between resize = [](int master, Emulator& emu, int step) {
    if (step == 1) {
      EXPECT_EQ(emu.rowText(1, 80).substr(0, 6), "key k ") << "the first key after the window fits again";
      return;
    }
    // Resizes the window and waits (5 s at most) until row `row` shows `text`.
    auto resizeTo = [&](int rows, int cols, int row, const std::string& text) {
      winsize size{};
      size.ws_row = static_cast<unsigned short>(rows);
      size.ws_col = static_cast<unsigned short>(cols);
      ioctl(master, TIOCSWINSZ, &size);
      emu.resize(rows, cols);
      for (int i = 0; i < 50 && emu.rowText(row, cols).find(text) == std::string::npos; ++i) pump(master, emu, 100);
      return emu.rowText(row, cols);
    };
    EXPECT_EQ(resizeTo(20, 60, 1, "Please make").substr(0, 48), "Please make this window at least 80 columns wide");
    (void)!write(master, "n\x1b", 2);
    pump(master, emu, 200);
    EXPECT_NE(resizeTo(26, 80, 12, "color monitor").find("color monitor"), std::string::npos);
    (void)!write(master, "k", 1);
  };
  EXPECT_EQ(runAndCompare("xterm", steps, resize), "");
}

}  // namespace
}  // namespace qv
