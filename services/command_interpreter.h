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

  // The exit code of the last program that run() started (DOS's ERRORLEVEL);
  // 0 before any. A program that could not be started leaves it unchanged.
  int lastExitCode() const { return lastExitCode_; }

 private:
  void execute(std::string_view line);
  void switchDrive(char letter);

  DosMachine& machine_;
  Console& console_;
  int lastExitCode_ = 0;
};

}  // namespace qv
