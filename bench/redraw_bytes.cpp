// Prints how many bytes the terminal console writes to a terminal for the
// changes a run makes: one changed cell, a typed 20-character directory name,
// a screen switch, a whole-screen change and a full repaint (after a window
// change) of the same screens, for TERM=screen and TERM=xterm-256color side by side. The console
// runs in a child process on a pseudo terminal of its own; the parent counts
// what arrives, phase by phase, and types the keys.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_output.h"
#include "console/terminal_console.h"

namespace {

constexpr const char* kTerms[] = {"screen", "xterm-256color"};
constexpr char kTyped[] = "\\QUENNORAL\\VISTRAK40";  // 20 characters
static_assert(sizeof kTyped - 1 == 20);

enum Phase {
  kStart,
  kFirstScreen,
  kScreenSwitch,
  kSwitchRepaint,  // the same screen drawn afresh after a window change
  kOneCell,
  kPrompt,
  kTypedName,
  kWholeScreenA,
  kWholeScreenB,
  kFullRepaint,  // the last screen drawn afresh after a window change
  kHandBack,
  kPhases
};

// Child side: tells the parent a phase is over and waits until it has counted.
void endPhase(int syncFd, int ackFd) {
  const char byte = 1;
  (void)!write(syncFd, &byte, 1);
  char ack;
  (void)!read(ackFd, &ack, 1);
}

void printAt(qv::Console& console, int row, int col, const std::string& text) {
  console.moveCursor(row, col);
  console.printText(text);
}

void fillScreen(qv::Console& console, char first, int background) {
  console.setColours(7, background);
  console.clearScreen();
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    const int width = row >= 24 ? 79 : 80;  // a full row 24 or 25 would scroll
    for (int i = 0; i < width; ++i) text.push_back(static_cast<char>(first + (row + i) % 26));
    printAt(console, row, 1, text);
  }
}

std::string waitKey(qv::Console& console) {
  std::string key;
  while ((key = console.pollKey()).empty()) console.waitForKey();
  return key;
}

int runConsole(int syncFd, int ackFd, int reportFd) {
  std::string error;
  auto console = qv::TerminalConsole::open(error);
  if (!console) {
    std::fprintf(stderr, "redraw_bytes: %s\n", error.c_str());
    return 1;
  }
  console->setTextMode();
  endPhase(syncFd, ackFd);

  // The first screen, on the start colours.
  printAt(*console, 12, 18, "Are you using a color monitor  ( Y or N ) [Y] ");
  printAt(*console, 15, 18, "A default response is shown in the [ ] brackets");
  printAt(*console, 16, 20, "Press RETURN to accept the default response");
  printAt(*console, 18, 9, "For example, press enter to accept `Y' if you have a color monitor");
  printAt(*console, 20, 10, "You may use the ESCAPE key to exit any time during installation");
  console->present();
  endPhase(syncFd, ackFd);

  // The next screen: blue, with the title panel.
  console->setColours(7, 1);
  console->clearScreen();
  console->setColours(1, 7);
  for (int row = 3; row <= 7; ++row) printAt(*console, row, 25, std::string(33, ' '));
  printAt(*console, 4, 25, "       QUENNORAL  VISTRAK");
  printAt(*console, 6, 25, "      INSTALLATION PROGRAM");
  console->setColours(7, 1);
  printAt(*console, 10, 9, "The QV program files are compressed on the distribution disks.");
  printAt(*console, 17, 8, " Continue with the installation of QV  ( Y or N ) [Y] ");
  console->present();
  endPhase(syncFd, ackFd);

  (void)waitKey(*console);  // the parent changes the window's size, then types a key
  endPhase(syncFd, ackFd);

  printAt(*console, 12, 40, "#");
  console->present();
  endPhase(syncFd, ackFd);

  printAt(*console, 19, 5, "Enter a name for the sub-directory [\\QV]: ");
  console->present();
  endPhase(syncFd, ackFd);

  (void)console->readLine();  // the parent types the name and Return
  console->present();
  endPhase(syncFd, ackFd);

  fillScreen(*console, 'A', 1);
  console->present();
  endPhase(syncFd, ackFd);

  fillScreen(*console, 'a', 0);
  console->present();
  endPhase(syncFd, ackFd);

  (void)waitKey(*console);  // the parent changes the window's size, then types a key
  endPhase(syncFd, ackFd);

  constexpr int kCalls = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) console->present();
  const double nanoseconds =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCalls;
  (void)!write(reportFd, &nanoseconds, sizeof nanoseconds);

  console->handBack();
  endPhase(syncFd, ackFd);
  return 0;
}

// Reads what the terminal has received until it has been quiet for a moment.
std::size_t drain(int master, int quietMs) {
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) return total;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

struct Figures {
  std::vector<std::size_t> bytes = std::vector<std::size_t>(kPhases, 0);
  std::size_t typedEchoes = 0;  // what the 20 typed characters cost, Return not included
  double presentNs = 0;
};

bool measure(const char* term, Figures& figures) {
  int sync[2];
  int ack[2];
  int report[2];
  if (pipe(sync) != 0 || pipe(ack) != 0 || pipe(report) != 0) return false;
  winsize size{};
  size.ws_row = 26;
  size.ws_col = 80;
  int master = -1;
  // forkpty: the terminal is the child's controlling one, so that a size
  // change reaches it as a signal.
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    close(sync[0]);
    close(ack[1]);
    close(report[0]);
    _exit(runConsole(sync[1], ack[0], report[1]));
  }
  close(sync[1]);
  close(ack[0]);
  close(report[1]);

  int phase = 0;
  while (phase < kPhases) {
    pollfd fds[2] = {{master, POLLIN, 0}, {sync[0], POLLIN, 0}};
    if (poll(fds, 2, 5000) <= 0) break;
    if (fds[0].revents & POLLIN) figures.bytes[static_cast<std::size_t>(phase)] += drain(master, 0);
    if (!(fds[1].revents & (POLLIN | POLLHUP))) continue;
    char byte;
    if (read(sync[0], &byte, 1) != 1) break;
    figures.bytes[static_cast<std::size_t>(phase)] += drain(master, 30);  // the pty may pass the last bytes on late
    ++phase;
    (void)!write(ack[1], &byte, 1);
    if (phase == kTypedName) {
      drain(master, 30);  // readLine shows the cursor: not part of the echoes
      for (const char* c = kTyped; *c != '\0'; ++c) {
        (void)!write(master, c, 1);
        figures.typedEchoes += drain(master, 30);
      }
      figures.bytes[kTypedName] += figures.typedEchoes;
      (void)!write(master, "\r", 1);
    } else if (phase == kSwitchRepaint || phase == kFullRepaint) {
      drain(master, 30);
      size.ws_row = size.ws_row == 26 ? 27 : 26;  // a window change: the whole screen is drawn afresh
      ioctl(master, TIOCSWINSZ, &size);
      figures.bytes[static_cast<std::size_t>(phase)] += drain(master, 100);
      (void)!write(master, "k", 1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (read(report[0], &figures.presentNs, sizeof figures.presentNs) != sizeof figures.presentNs) figures.presentNs = 0;
  close(master);
  close(sync[0]);
  close(ack[1]);
  close(report[0]);
  return phase == kPhases && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  std::vector<Figures> all;
  for (const char* term : kTerms) {
    Figures figures;
    if (!measure(term, figures)) {
      std::fprintf(stderr, "redraw_bytes: the console did not finish its phases for TERM=%s\n", term);
      return 1;
    }
    all.push_back(figures);
  }
  struct Row {
    const char* name;
    double (*value)(const Figures&);
    const char* unit;
    int decimals = 0;
  };
  auto bytes = [](const Figures& f, Phase p) { return static_cast<double>(f.bytes[p]); };
  static const Row kRows[] = {
      {"start", [](const Figures& f) { return static_cast<double>(f.bytes[kStart]); }, "bytes"},
      {"first_screen", [](const Figures& f) { return static_cast<double>(f.bytes[kFirstScreen]); }, "bytes"},
      {"one_cell", [](const Figures& f) { return static_cast<double>(f.bytes[kOneCell]); }, "bytes"},
      {"typed_20_characters", [](const Figures& f) { return static_cast<double>(f.typedEchoes); }, "bytes"},
      {"typed_name_and_return", [](const Figures& f) { return static_cast<double>(f.bytes[kTypedName]); }, "bytes"},
      {"screen_switch", [](const Figures& f) { return static_cast<double>(f.bytes[kScreenSwitch]); }, "bytes"},
      {"switch_repaint", [](const Figures& f) { return static_cast<double>(f.bytes[kSwitchRepaint]); }, "bytes"},
      {"whole_screen_change", [](const Figures& f) { return static_cast<double>(f.bytes[kWholeScreenB]); }, "bytes"},
      {"full_repaint", [](const Figures& f) { return static_cast<double>(f.bytes[kFullRepaint]); }, "bytes"},
      {"hand_back", [](const Figures& f) { return static_cast<double>(f.bytes[kHandBack]); }, "bytes"},
      {"idle_present", [](const Figures& f) { return f.presentNs; }, "ns", 1},
  };
  // Figures are named <what>.<TERM>, the two terminal types side by side.
  const BenchOutput out("redraw_bytes",
                        "bytes the terminal console sends, per change, for TERM=screen and TERM=xterm-256color");
  auto named = [](const char* what, const char* term) { return std::string(what) + "." + term; };
  for (const Row& row : kRows)
    for (std::size_t i = 0; i < all.size(); ++i)
      out.figure(named(row.name, kTerms[i]).c_str(), row.value(all[i]), row.unit, row.decimals);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Figures& f = all[i];
    out.ratio(named("switch_against_repaint", kTerms[i]).c_str(), "switch", "repaint", bytes(f, kScreenSwitch),
              bytes(f, kSwitchRepaint));
    out.ratio(named("change_against_repaint", kTerms[i]).c_str(), "change", "repaint", bytes(f, kWholeScreenB),
              bytes(f, kFullRepaint));
    out.ratio(named("repaint_against_one_cell", kTerms[i]).c_str(), "repaint", "cell", bytes(f, kFullRepaint),
              bytes(f, kOneCell));
  }
  return 0;
}
