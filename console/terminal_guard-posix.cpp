#include "console/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

// Everything the signal handlers touch is plain static data, written before
// the handlers are installed.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

struct termios gSavedMode;
int gTtyFd = -1;
char gRestoreBytes[256];
std::size_t gRestoreLength = 0;
int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gResized = 0;
struct sigaction gPrevious[kEndingCount];
struct sigaction gPreviousWinch;

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls: write, tcsetattr, sigaction, sigprocmask, raise.
void onEndingSignal(int sig) {
  writeAll(STDOUT_FILENO, gRestoreBytes, gRestoreLength);
  if (gTtyFd >= 0) tcsetattr(gTtyFd, TCSANOW, &gSavedMode);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void onWindowChange(int) {
  const int saved = errno;
  gResized = 1;
  const char byte = 1;
  if (gWakePipe[1] >= 0) (void)!write(gWakePipe[1], &byte, 1);  // a full pipe already wakes the wait
  errno = saved;
}

}  // namespace

bool TerminalGuard::saveMode() {
  if (tcgetattr(STDIN_FILENO, &gSavedMode) != 0) return false;
  gTtyFd = STDIN_FILENO;
  saved_ = true;
  return true;
}

bool TerminalGuard::enterRawMode() {
  if (!saved_) return false;
  struct termios raw = gSavedMode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(gTtyFd, TCSANOW, &raw) == 0;
}

bool TerminalGuard::install(std::string_view restoreBytes, std::string& error) {
  if (installed_) return true;
  const std::size_t n = restoreBytes.size() < sizeof gRestoreBytes ? restoreBytes.size() : sizeof gRestoreBytes;
  std::memcpy(gRestoreBytes, restoreBytes.data(), n);
  gRestoreLength = n;

  if (pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make the wake-up pipe: ") + std::strerror(errno);
    gWakePipe[0] = gWakePipe[1] = -1;
    return false;
  }
  gResized = 0;

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
  action.sa_handler = onEndingSignal;
  for (std::size_t i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &action, &gPrevious[i]);

  struct sigaction winch;
  std::memset(&winch, 0, sizeof winch);
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = onWindowChange;
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &gPreviousWinch);
  installed_ = true;
  return true;
}

void TerminalGuard::uninstall() {
  if (installed_) {
    for (std::size_t i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    sigaction(SIGWINCH, &gPreviousWinch, nullptr);
    close(gWakePipe[0]);
    close(gWakePipe[1]);
    gWakePipe[0] = gWakePipe[1] = -1;
    installed_ = false;
  }
  if (saved_) {
    tcsetattr(gTtyFd, TCSANOW, &gSavedMode);
    saved_ = false;
    gTtyFd = -1;
  }
}

int TerminalGuard::wakeFd() const { return gWakePipe[0]; }

bool TerminalGuard::takeResize() {
  if (!gResized) return false;
  gResized = 0;
  char drain[64];
  while (gWakePipe[0] >= 0 && read(gWakePipe[0], drain, sizeof drain) > 0) {
  }
  return true;
}

}  // namespace qv
