// The installer ended from outside while a program it started runs: the
// program and what it started end with it, and the installer's own handler
// (the one that restores the terminal) still runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/dos/interpreter_fixture.h"

namespace qv::test {
namespace {

int gMarker = -1;

void installerHandler(int sig) {
  (void)!::write(gMarker, "R", 1);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Running, or at least not a zombie nobody collected yet.
bool stillRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

template <typename Condition>
bool within(std::chrono::seconds limit, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

TEST_F(InterpreterTest, EndingTheInstallerEndsTheProgramItRuns) {
  file("C", "WAIT.COM", "#!/bin/sh\nsleep 60 &\necho $$ $! > PIDS.NEW\nmv PIDS.NEW PIDS\nwait\n", 0755);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    std::filesystem::remove(host("C", "PIDS"));
    int marker[2];
    ASSERT_EQ(::pipe(marker), 0);
    const pid_t installer = ::fork();
    if (installer == 0) {
      ::close(marker[0]);
      gMarker = marker[1];
      struct sigaction action {};
      action.sa_handler = installerHandler;
      sigemptyset(&action.sa_mask);
      ::sigaction(sig, &action, nullptr);
      run("WAIT");
      ::_exit(0);
    }
    ::close(marker[1]);
    ASSERT_TRUE(within(std::chrono::seconds(10), [&] { return std::filesystem::exists(host("C", "PIDS")); }));
    std::ifstream pids(host("C", "PIDS"));
    pid_t program = 0, sleeper = 0;
    pids >> program >> sleeper;
    ASSERT_GT(program, 0);
    ASSERT_GT(sleeper, 0);

    ASSERT_EQ(::kill(installer, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(installer, &status, 0), installer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    char seen = 0;
    EXPECT_EQ(::read(marker[0], &seen, 1), 1);  // the installer's handler ran
    ::close(marker[0]);
    EXPECT_TRUE(within(std::chrono::seconds(10), [&] { return !stillRuns(program) && !stillRuns(sleeper); }));
    if (stillRuns(sleeper)) ::kill(sleeper, SIGKILL);
    if (stillRuns(program)) ::kill(program, SIGKILL);
  }
}

}  // namespace
}  // namespace qv::test
