#include "host/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "host/host_handle.h"
#include "host/ignored_signals-posix.h"
#include "host/program_ending.h"

extern char** environ;

namespace qv {

namespace {

// The spawn attributes and file actions, freed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// A descriptor that becomes readable when the child ends, so the wait needs
// no timer; -1 where the kernel does not offer it.
int openProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reads what the pipe holds now. False at end of file or on an error.
bool drain(int fd, const std::function<void(std::string_view)>& output) {
  std::array<char, 4096> buffer;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      output(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// In a group of its own the program is not in the terminal's foreground: a
// program that still wrote to or set the terminal would be stopped, and the
// installer would wait for it for ever. While the program starts SIGTTOU and
// SIGTTIN are ignored, and the program keeps them ignored (writes go through,
// a read of the terminal fails), so it is never stopped.
constexpr int kTerminalStops[2] = {SIGTTOU, SIGTTIN};

// Every signal but the terminal's stops goes back to its default in the program.
sigset_t defaultedInProgram() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : kTerminalStops) sigdelset(&set, sig);
  return set;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

}  // namespace

ProgramRun runHostProgram(const std::filesystem::path& program, const std::string& name,
                          const std::vector<std::string>& arguments, NativeHandle workingFolder,
                          const std::function<void(std::string_view)>& output) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {false, errno, 0};
  HostHandle readEnd(ends[0]);
  HostHandle writeEnd(ends[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(writeEnd.get()), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, static_cast<int>(writeEnd.get()), 2);
  posix_spawn_file_actions_addfchdir_np(&setup.actions, static_cast<int>(workingFolder));
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // The installer's own signal handlers and mask are not the child's business.
  const sigset_t defaulted = defaultedInProgram();
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaulted);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  // A group of its own, so that it and whatever it starts can be ended
  // together should the installer be ended while it runs.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> words{name};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ProgramEnding ending;
  int error = 0;
  {
    IgnoredSignals noStops({kTerminalStops[0], kTerminalStops[1]});
    error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  }
  ending.started(error == 0 ? pid : 0);
  writeEnd.reset();
  if (error != 0) return {false, error, 0};

  const int pipeFd = static_cast<int>(readEnd.get());
  ::fcntl(pipeFd, F_SETFL, ::fcntl(pipeFd, F_GETFL) | O_NONBLOCK);
  const HostHandle processHandle(openProcessFd(pid));
  const int processFd = static_cast<int>(processHandle.get());

  // Output is shown until the pipe closes or the child has ended; a program
  // it left running in the background with the pipe open is not waited for.
  bool open = true;
  bool ended = false;
  while (open && !ended) {
    std::array<pollfd, 2> watched{{{pipeFd, POLLIN, 0}, {processFd, POLLIN, 0}}};
    int count = processFd >= 0 ? 2 : 1;
    // Without a process descriptor the end of the child is checked twice a
    // second; with one the wait sleeps until something happens.
    int ready = ::poll(watched.data(), static_cast<nfds_t>(count), processFd >= 0 ? -1 : 500);
    if (ready < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) open = drain(pipeFd, output);
    if (open && (count == 1 || watched[1].revents != 0) && ProgramEnding::hasEnded(pid)) {
      ended = true;
      drain(pipeFd, output);
    }
  }
  const int status = ending.collect(pid);
  return {true, 0, exitCodeOf(status)};
}

}  // namespace qv
