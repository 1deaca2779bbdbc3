#include "tools/pending_temp-posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::tools {
namespace {

// Written only outside the handler; `held` is set last and cleared first,
// so the handler never sees a half-written name.
const int kEnding[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t held = 0;
int heldDir = -1;
char heldName[4096];

void endBySignal(int sig) {
  removePendingTemp();
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked: raising it again ends the program with it.
  ::raise(sig);
}

}  // namespace

void holdPendingTemp(int dirFd, const char* name) {
  held = 0;
  heldDir = dirFd;
  std::strncpy(heldName, name, sizeof heldName - 1);
  heldName[sizeof heldName - 1] = '\0';
  held = 1;
}

int createHeld(int dirFd, const char* name, int flags, unsigned mode) {
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int sig : kEnding) sigaddset(&ending, sig);
  ::sigprocmask(SIG_BLOCK, &ending, &old);
  int fd = ::openat(dirFd, name, flags | O_CREAT | O_EXCL, mode);
  int error = errno;
  if (fd >= 0) holdPendingTemp(dirFd, name);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return fd;
}

void releasePendingTemp() { held = 0; }

void removePendingTemp() {
  if (held) {
    ::unlinkat(heldDir, heldName, 0);
    held = 0;
  }
}

void removePendingTempOnSignals() { catchEndingSignals(endBySignal); }

void catchEndingSignals(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEnding) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace qv::tools
