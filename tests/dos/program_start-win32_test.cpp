// Programs started by the interpreter on Windows: a test program of our own
// copied onto the drive, started with no shell, its output in the DOS
// screen, and whatever it starts ended with it.
#include <windows.h>

#include <fstream>
#include <string>

#include "tests/dos/interpreter_fixture.h"
#include "tests/support/temp_drive.h"

namespace qv::test {
namespace {

class ProgramStartTest : public InterpreterTest {
 protected:
  // The test program on C: under `rel`.
  void program(const std::string& rel) {
    std::filesystem::create_directories(host("C", rel).parent_path());
    std::filesystem::copy_file(QV_TEST_PROGRAM, host("C", rel), std::filesystem::copy_options::overwrite_existing);
  }
};

bool stillRuns(DWORD id) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

TEST_F(ProgramStartTest, OutputAndErrorsLandInTheScreenAndTheStatusIsKept) {
  program("TOOLS/PROBE.EXE");
  folder("C", "WORK");
  ASSERT_TRUE(machine_->setCurrentDirectory('C', {"WORK"}));
  run("\\TOOLS\\PROBE print words error oops input where WHERE.TXT exit 7");
  EXPECT_EQ(console_.rowText(1).substr(0, 6), "words ");
  EXPECT_EQ(console_.rowText(2).substr(0, 5), "oops ");
  EXPECT_EQ(console_.rowText(3).substr(0, 12), "input empty ");
  EXPECT_EQ(interpreter_->lastExitCode(), 7);
  // It ran in the DOS current directory.
  EXPECT_TRUE(std::filesystem::equivalent(contents(host("C", "WORK/WHERE.TXT")), host("C", "WORK")));
}

// The command line is built so that the program's C run-time gives back
// each word as it was: backslashes, quotes and all.
TEST_F(ProgramStartTest, ArgumentsArriveAsTheyWereWritten) {
  program("ECHO.EXE");
  run("ECHO print a\\b\\ print say\"hi\" print \\\"x print \"\"");
  EXPECT_EQ(console_.rowText(1).substr(0, 5), "a\\b\\ ");
  EXPECT_EQ(console_.rowText(2).substr(0, 8), "say\"hi\" ");
  EXPECT_EQ(console_.rowText(3).substr(0, 4), "\\\"x ");
  EXPECT_EQ(console_.rowText(4).substr(0, 3), "\"\" ");
}

TEST_F(ProgramStartTest, WhatTheProgramStartsEndsWithIt) {
  program("SPAWN.EXE");
  run("SPAWN child CHILD.TXT exit 0");
  EXPECT_EQ(interpreter_->lastExitCode(), 0);
  const DWORD child = static_cast<DWORD>(std::stoul(contents(host("C", "CHILD.TXT"))));
  // The job ends its processes as the program's run ends; give the system a
  // moment to take them down.
  for (int wait = 0; wait < 100 && stillRuns(child); ++wait) ::Sleep(20);
  EXPECT_FALSE(stillRuns(child));
}

TEST_F(ProgramStartTest, AFileThatIsNoProgramDoesNotStart) {
  file("C", "DATA.EXE", "no program at all");
  run("DATA");
  EXPECT_EQ(console_.rowText(1).substr(0, 17), "Error in EXE file");
  EXPECT_NE(interpreter_->lastExitCode(), 0);
}

// CreateProcessW takes no working folder of more than 258 characters: a
// longer one is given in its short form, and where even that is too long
// the screen says that Windows refuses, never "Bad command or file name".
TEST(ProgramStartWin32, ProgramsRunInFoldersLongerThanCreateProcessTakes) {
  TempFolder t;
  for (const auto& [levels, runs] : {std::pair{3, true}, std::pair{25, false}}) {
    SCOPED_TRACE(levels);
    std::filesystem::path root = t.path() / ("levels" + std::to_string(levels));
    for (int i = 0; i < levels; ++i)
      root /= levels == 3 ? std::string(100, 'x') + std::to_string(i) : "component-" + std::to_string(10 + i);
    ASSERT_GT(root.native().size(), 300u);
    std::filesystem::create_directories(root / "WORK");
    const std::wstring program = L"\\\\?\\" + (root / "WORK" / "PROBE.EXE").native();
    ASSERT_TRUE(::CopyFileW(std::filesystem::path(QV_TEST_PROGRAM).c_str(), program.c_str(), FALSE));
    MachineConfig config;
    config.drives = {{'C', {root}, false}};
    config.hostCwd = root;
    std::string error;
    const auto machine = DosMachine::create(config, hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    ASSERT_TRUE(machine->setCurrentDirectory('C', {"WORK"}));
    SimulatedConsole console;
    console.setTextMode();
    CommandInterpreter interpreter(*machine, console);
    interpreter.run("PROBE print ran exit 3");
    if (runs) {
      EXPECT_EQ(console.rowText(1).substr(0, 4), "ran ");
      EXPECT_EQ(interpreter.lastExitCode(), 3);
    } else {
      EXPECT_EQ(console.rowText(1), "Windows starts no program in a folder whose path is longer than 258 characters  ");
    }
  }
}

}  // namespace
}  // namespace qv::test
