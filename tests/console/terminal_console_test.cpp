// The terminal console on a pseudo terminal: the console runs in a child
// process whose standard input and output are the terminal's slave side; the
// test types on the master side and reads back what the child reports.
#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv {
namespace {

class CountingStatus : public MachineStatus {
 public:
  std::string statusLine() const override { return "A: disk " + std::to_string(swaps + 1); }
  void swapDisk() override { ++swaps; }
  void selectNextDrive() override { ++selects; }
  int swaps = 0;
  int selects = 0;
};

// What a child run reports back: free text, written to a pipe.
struct ChildRun {
  std::string report;
  int exitCode = -1;
};

// Starts `body` in a child on a new pseudo terminal, lets `typist` work the
// master side, then collects the report. With `hangUp` the master side is
// closed once the typist is done, as when a terminal window goes away. The
// child gets 10 s at most.
ChildRun runOnTerminal(const std::function<std::string(TerminalConsole&, CountingStatus&)>& body,
                       const std::function<void(int master)>& typist, bool hangUp = false) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 26;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {"openpty failed", -1};
  int report[2];
  if (pipe(report) != 0) return {"pipe failed", -1};

  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    close(master);
    close(report[0]);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string error;
    auto console = TerminalConsole::open(error);
    if (!console) {
      (void)!write(report[1], error.data(), error.size());
      _exit(3);
    }
    CountingStatus status;
    console->setMachineStatus(&status);
    console->setTextMode();
    std::string text;
    try {
      text = body(*console, status);
    } catch (const TerminalLost& lost) {
      text = std::string("lost: ") + lost.what();
    }
    console->handBack();
    (void)!write(report[1], text.data(), text.size());
    _exit(0);
  }
  close(slave);
  close(report[1]);
  // Whatever the child draws must be read, or it would block on a full terminal.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // Keys typed before the child has its screen would meet a terminal still in
  // line mode: wait until it has drawn and gone quiet.
  char buffer[4096];
  bool drawn = false;
  for (;;) {
    pollfd out{master, POLLIN, 0};
    if (poll(&out, 1, drawn ? 100 : 5000) <= 0) break;
    drawn = read(master, buffer, sizeof buffer) > 0 || drawn;
  }
  typist(master);
  if (hangUp) {
    usleep(100 * 1000);  // the child is asleep in its wait by now
    close(master);
    master = -1;
  }

  ChildRun run;
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (poll(fds, 2, 11000) <= 0) break;
    if (fds[0].revents & POLLIN) (void)!read(master, buffer, sizeof buffer);
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(report[0], buffer, sizeof buffer);
      if (n <= 0) break;
      run.report.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  if (master >= 0) close(master);
  close(report[0]);
  return run;
}

void type(int master, std::string_view bytes) { (void)!write(master, bytes.data(), bytes.size()); }

// Collects `count` keys as the installer does: poll, and sleep when none.
std::string collectKeys(Console& console, int count) {
  std::string keys;
  for (int got = 0; got < count;) {
    std::string k = console.pollKey();
    if (k.empty()) {
      console.waitForKey();
      continue;
    }
    for (unsigned char c : k) keys += std::to_string(c) + ",";
    keys += " ";
    ++got;
  }
  return keys;
}

TEST(TerminalConsole, KeysFromTheTerminalArrivePcCodedAndF12OnlySwaps) {
  const ChildRun run = runOnTerminal(
      [](TerminalConsole& console, CountingStatus& status) {
        std::string keys = collectKeys(console, 5);
        return keys + "swaps=" + std::to_string(status.swaps);
      },
      [](int master) { type(master, "\x1b[24~\x03\x7f\x1bOPy\xc3\xa9\x1b[24~"); });
  EXPECT_EQ(run.exitCode, 0) << run.report;
  // Ctrl+C is a key, DEL is Backspace, F1 is 0;59, é is 130; both F12 swapped.
  EXPECT_EQ(run.report, "3, 8, 0,59, 121, 130, swaps=1") << "the second F12 comes after the fifth key";
}

TEST(TerminalConsole, AltYIsOneExtendedKeyAndShiftF12OnlySelectsTheNextDrive) {
  const ChildRun run = runOnTerminal(
      [](TerminalConsole& console, CountingStatus& status) {
        std::string keys = collectKeys(console, 2);
        return keys + "selects=" + std::to_string(status.selects) + " swaps=" + std::to_string(status.swaps);
      },
      [](int master) { type(master, "\x1by\x1b[24;2~\x1c\x1b[Z"); });
  EXPECT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(run.report, "0,21, 0,15, selects=2 swaps=0") << "Alt+Y, Shift+F12, Ctrl+backslash, Shift+Tab";
}

TEST(TerminalConsole, LoneEscapeArrivesWithoutAnotherKey) {
  const ChildRun run = runOnTerminal(
      [](TerminalConsole& console, CountingStatus&) {
        const auto start = std::chrono::steady_clock::now();
        std::string keys = collectKeys(console, 1);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return keys + (ms.count() < 1000 ? "soon" : "late");
      },
      [](int master) { type(master, "\x1b"); });
  EXPECT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(run.report, "27, soon");
}

TEST(TerminalConsole, WaitingOnATerminalThatWentAwayEndsTheWait) {
  const ChildRun run = runOnTerminal([](TerminalConsole& console, CountingStatus&) { return collectKeys(console, 1); },
                                     [](int) {}, /*hangUp=*/true);
  EXPECT_EQ(run.exitCode, 0) << "the child neither hung nor spun until its alarm";
  EXPECT_EQ(run.report, "lost: the terminal has gone away");
}

TEST(TerminalConsole, OpenRefusesWithoutATerminal) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    std::string error;
    auto console = TerminalConsole::open(error);
    _exit(!console && error.find("terminal") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace qv
