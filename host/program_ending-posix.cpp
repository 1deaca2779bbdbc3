#include "host/program_ending.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// What the handler reads: plain static data, written with the signals blocked.
volatile sig_atomic_t gGroup = 0;
struct sigaction gOuter[kEndingCount];
bool gInstalled[kEndingCount];
sigset_t gOuterMask;

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls: kill, sigaction, sigprocmask, raise.
void endProgramThenInstaller(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  if (const pid_t group = gGroup; group > 0) {
    ::kill(-group, SIGTERM);
    ::kill(-group, SIGCONT);  // a stopped program ends only once it runs again
  }
  std::size_t i = 0;
  while (i < kEndingCount && kEndingSignals[i] != sig) ++i;
  if (i < kEndingCount) {
    const struct sigaction& outer = gOuter[i];
    if (outer.sa_flags & SA_SIGINFO) {
      outer.sa_sigaction(sig, info, context);
    } else if (outer.sa_handler != SIG_DFL && outer.sa_handler != SIG_IGN) {
      outer.sa_handler(sig);
    } else {
      // The default action ends the installer.
      ::sigaction(sig, &outer, nullptr);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
      ::raise(sig);
    }
  }
  errno = saved;
}

}  // namespace

ProgramEnding::ProgramEnding() {
  const sigset_t set = endingSet();
  ::sigprocmask(SIG_BLOCK, &set, &gOuterMask);
  gGroup = 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = endProgramThenInstaller;
  action.sa_flags = SA_SIGINFO;
  action.sa_mask = set;
  for (std::size_t i = 0; i < kEndingCount; ++i) {
    gInstalled[i] = false;
    if (::sigaction(kEndingSignals[i], nullptr, &gOuter[i]) != 0) continue;
    if (!(gOuter[i].sa_flags & SA_SIGINFO) && gOuter[i].sa_handler == SIG_IGN) continue;
    gInstalled[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

ProgramEnding::~ProgramEnding() {
  const sigset_t set = endingSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  gGroup = 0;
  for (std::size_t i = 0; i < kEndingCount; ++i)
    if (gInstalled[i]) ::sigaction(kEndingSignals[i], &gOuter[i], nullptr);
  ::sigprocmask(SIG_SETMASK, &gOuterMask, nullptr);
}

void ProgramEnding::started(ProgramId group) {
  gGroup = static_cast<pid_t>(group);
  ::sigprocmask(SIG_SETMASK, &gOuterMask, nullptr);
}

bool ProgramEnding::hasEnded(ProgramId program) {
  const pid_t pid = static_cast<pid_t>(program);
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  int result;
  while ((result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 && errno == EINTR) {
  }
  return result < 0 || info.si_pid == pid;  // ECHILD: the system collected it
}

int ProgramEnding::collect(ProgramId program) {
  const pid_t pid = static_cast<pid_t>(program);
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  const sigset_t set = endingSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &set, &before);
  gGroup = 0;
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (done < 0) status = 0;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return status;
}

}  // namespace qv
