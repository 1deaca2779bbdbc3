// The in-process command interpreter behind DiskServices::runCommand: a drive
// switch ("C:"), COPY of one file, and starting a program found in the current
// directory. Nothing is ever handed to a host shell.
#pragma once

#include <string_view>

namespace qv {

class Console;
class DosMachine;

class CommandInterpreter {
 public:
  CommandInterpreter(DosMachine& machine, Console& console);

  // Runs one command line. Its output appears at the console's cursor; while
  // it runs the cursor is shown, afterwards it is hidden again and put back
  // where it stood before the command.
  void run(std::string_view line);

  // The outcome of the last program command run() ran (DOS's ERRORLEVEL): the
  // program's exit code, or kNotStarted when no program could be started, so
  // that a caller never takes a program that did not run for one that
  // succeeded. 0 before any; drive switches and COPY leave it as it is.
  int lastExitCode() const { return lastExitCode_; }
  static constexpr int kNotStarted = 1;

 private:
  void execute(std::string_view line);
  void switchDrive(char letter);

  DosMachine& machine_;
  Console& console_;
  int lastExitCode_ = 0;
};

}  // namespace qv
