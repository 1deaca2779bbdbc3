// Prints how many bytes the terminal console writes to a terminal: for a whole
// new screen, for a change of one cell after it, and how long present() takes
// when nothing changed. The console runs in a child process on a pseudo
// terminal; the parent counts what arrives, phase by phase.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/terminal_console.h"

namespace {

constexpr int kPhases = 5;
const char* const kPhaseNames[kPhases] = {"start (text mode, blank screen)", "full screen", "one cell",
                                          "second full screen", "hand back"};

// Child side: tells the parent a phase is over and waits until it has counted.
void endPhase(int syncFd, int ackFd) {
  const char byte = 1;
  (void)!write(syncFd, &byte, 1);
  char ack;
  (void)!read(ackFd, &ack, 1);
}

void fillScreen(qv::Console& console, char first, int background) {
  console.setColours(7, background);
  console.clearScreen();
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    const int width = row >= 24 ? 79 : 80;  // a full row 24 or 25 would scroll
    for (int i = 0; i < width; ++i) text.push_back(static_cast<char>(first + (row + i) % 26));
    console.moveCursor(row, 1);
    console.printText(text);
  }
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

  fillScreen(*console, 'A', 1);
  console->present();
  endPhase(syncFd, ackFd);

  console->moveCursor(12, 40);
  console->printText("#");
  console->present();
  endPhase(syncFd, ackFd);

  fillScreen(*console, 'a', 0);
  console->present();
  endPhase(syncFd, ackFd);

  constexpr int kCalls = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) console->present();
  const auto took = std::chrono::steady_clock::now() - start;
  const double nanoseconds = std::chrono::duration<double, std::nano>(took).count() / kCalls;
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

}  // namespace

int main() {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 26;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  int sync[2];
  int ack[2];
  int report[2];
  if (pipe(sync) != 0 || pipe(ack) != 0 || pipe(report) != 0) {
    std::perror("pipe");
    return 1;
  }
  if (std::getenv("TERM") == nullptr) setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);

  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    _exit(runConsole(sync[1], ack[0], report[1]));
  }
  close(slave);
  close(sync[1]);
  close(ack[0]);
  close(report[1]);

  std::vector<std::size_t> bytes(kPhases, 0);
  int phase = 0;
  while (phase < kPhases) {
    pollfd fds[2] = {{master, POLLIN, 0}, {sync[0], POLLIN, 0}};
    if (poll(fds, 2, 5000) <= 0) break;
    if (fds[0].revents & POLLIN) bytes[static_cast<std::size_t>(phase)] += drain(master, 0);
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char byte;
      if (read(sync[0], &byte, 1) != 1) break;
      bytes[static_cast<std::size_t>(phase)] += drain(master, 30);  // the pty may pass the last bytes on late
      ++phase;
      (void)!write(ack[1], &byte, 1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (phase < kPhases || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "redraw_bytes: the console did not finish its phases\n");
    return 1;
  }

  std::printf("terminal type %s, 80 x 26\n", std::getenv("TERM"));
  for (int i = 0; i < kPhases; ++i)
    std::printf("%-34s %6zu bytes\n", kPhaseNames[i], bytes[static_cast<std::size_t>(i)]);
  std::printf("full screen / one cell: %.0f\n",
              static_cast<double>(bytes[1]) / static_cast<double>(bytes[2] ? bytes[2] : 1));
  double nanoseconds = 0;
  if (read(report[0], &nanoseconds, sizeof nanoseconds) == sizeof nanoseconds)
    std::printf("present() with nothing changed: %.1f ns a call\n", nanoseconds);
  return 0;
}
