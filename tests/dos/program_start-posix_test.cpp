#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/dos/interpreter_fixture.h"

namespace qv::test {
namespace {

class ProgramStartTest : public InterpreterTest {
 protected:
  // A host executable: a small script run by its own interpreter line.
  void script(const std::string& rel, const std::string& body, mode_t mode = 0755) {
    file("C", rel, "#!/bin/sh\n" + body + "\n", mode);
  }
};

TEST_F(ProgramStartTest, ComBeforeExeBeforeBatAndExplicitExtensions) {
  script("WORK/P.COM", "echo com");
  script("WORK/p.exe", "echo exe");
  script("WORK/P.BAT", "echo bat");
  ASSERT_TRUE(machine_->setCurrentDirectory('C', {"WORK"}));
  struct Step {
    const char* line;
    const char* remove;  // taken away after the step
    const char* shown;
  };
  const Step steps[] = {
      {"p", nullptr, "com"},      {"P.BAT", nullptr, "bat"}, {"P.EXE", "WORK/P.COM", "exe"},
      {"P", "WORK/p.exe", "exe"}, {"P", nullptr, "bat"},     {"C:\\WORK\\P", nullptr, "bat"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    console_.clearScreen();
    run(s.line);
    EXPECT_EQ(screenLines(), Lines{s.shown});
    if (s.remove) std::filesystem::remove(host("C", s.remove));
  }
}

TEST_F(ProgramStartTest, NoProgramOrOneThatCannotRun) {
  folder("C", "DIR.EXE");
  file("C", "DATA.EXE", "no interpreter line, no machine code", 0755);
  script("PLAIN.COM", "echo never", 0644);
  struct Case {
    const char* line;
    const char* shown;
  };
  const Case cases[] = {
      {"NOSUCH", "Bad command or file name"},
      {"DIR", "Bad command or file name"},
      {"SRC.TXT", "Bad command or file name"},
      {"P*", "Bad command or file name"},
      {"\\NODIR\\P", "Bad command or file name"},
      {"Q:P", "Invalid drive specification"},
      {"B:P", "Not ready reading drive B"},
      {"PLAIN", "Access denied"},
      {"DATA", "Error in EXE file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console_.clearScreen();
    run(c.line);
    EXPECT_EQ(screenLines(), Lines{c.shown});
    // A caller that asks how the program ended must not read success.
    EXPECT_NE(interpreter_->lastExitCode(), 0);
  }
}

TEST_F(ProgramStartTest, OutputLandsAtTheCursorWithDosLineEnds) {
  script("SHOW.COM", "printf 'one\\ntwo\\r\\nthree\\rX\\tY\\n'; printf 'err\\a\\n' >&2");
  console_.moveCursor(5, 10);
  run("SHOW");
  EXPECT_EQ(console_.text(5, 1, 12), "         one");
  EXPECT_EQ(console_.text(6, 1, 4), "two ");
  EXPECT_EQ(console_.text(7, 1, 10), "X       Y ");
  EXPECT_EQ(console_.text(8, 1, 4), "err ");
  // Afterwards the cursor is hidden and back where the command started.
  EXPECT_EQ(console_.screen().cursorRow(), 5);
  EXPECT_EQ(console_.screen().cursorCol(), 10);
  EXPECT_FALSE(console_.screen().cursorVisible());
  // Every time the output was shown, the cursor showed with it.
  ASSERT_FALSE(console_.cursorShownAtPresent.empty());
  console_.cursorShownAtPresent.pop_back();  // the final one, after the command
  for (bool shown : console_.cursorShownAtPresent) EXPECT_TRUE(shown);
}

TEST_F(ProgramStartTest, RunsInTheDosCurrentDirectoryWithNoInput) {
  script("TOOLS/PROBE.EXE",
         "pwd > WHERE.TXT\n"
         "readlink /proc/self/fd/0\n"
         "echo \"$0 $#\"\n"
         "exit 3");
  folder("C", "WORK");
  ASSERT_TRUE(machine_->setCurrentDirectory('C', {"WORK"}));
  run("\\TOOLS\\PROBE");
  EXPECT_EQ(contents(host("C", "WORK/WHERE.TXT")), std::filesystem::canonical(host("C", "WORK")).string() + "\n");
  EXPECT_EQ(console_.rowText(1).substr(0, 10), "/dev/null ");
  EXPECT_NE(console_.rowText(2).find("PROBE.EXE 0"), std::string::npos) << console_.rowText(2);
  EXPECT_EQ(interpreter_->lastExitCode(), 3);
}

// The program runs in a process group of its own, out of the terminal's
// foreground; it starts with the terminal's stop signals ignored so that
// touching the terminal can never stop it (and the installer with it).
TEST_F(ProgramStartTest, RunsInItsOwnGroupAndIsNeverStoppedByTheTerminal) {
  script("GROUP.COM", "echo $$ $(cut -d' ' -f5 /proc/$$/stat) $(grep SigIgn /proc/$$/status | cut -f2)");
  run("GROUP");
  std::istringstream shown(console_.rowText(1));
  long pid = 0, group = 0;
  std::string ignored;
  shown >> pid >> group >> ignored;
  EXPECT_GT(pid, 0);
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, static_cast<long>(::getpgrp()));
  const unsigned long long mask = std::stoull(ignored, nullptr, 16);
  const unsigned long long stops = (1ULL << (SIGTTIN - 1)) | (1ULL << (SIGTTOU - 1));
  EXPECT_EQ(mask & stops, stops) << ignored;
  EXPECT_EQ(mask & (1ULL << (SIGTERM - 1)), 0u) << ignored;  // everything else at its default
}

TEST_F(ProgramStartTest, DoesNotWaitForWhatTheProgramLeftRunning) {
  // The background sleeper keeps the output pipe open after the program ended.
  script("LEAVE.COM", "sleep 30 & echo $! > SLEEPER; echo done");
  auto start = std::chrono::steady_clock::now();
  run("LEAVE");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(screenLines(), Lines{"done"});
  pid_t sleeper = std::stoi(contents(host("C", "SLEEPER")));
  if (sleeper > 0) ::kill(sleeper, SIGTERM);
}

}  // namespace
}  // namespace qv::test
