// A program started by the interpreter runs in a process group of its own.
// While it runs, a signal that ends the installer from outside (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT) first ends that group, then does what it did
// before (restore the terminal and end the installer), so that no program is
// left running when the installer is gone. A signal the installer ignores
// stays ignored and ends nothing.
#pragma once

#include <sys/types.h>

namespace qv {

// One at a time: the interpreter runs one program and waits for it.
class ProgramEnding {
 public:
  // Installs the handlers and blocks the ending signals until started().
  ProgramEnding();
  // Puts the installer's own handlers and signal mask back.
  ~ProgramEnding();
  ProgramEnding(const ProgramEnding&) = delete;
  ProgramEnding& operator=(const ProgramEnding&) = delete;

  // The program's group from now on (its process id; 0 when it did not
  // start); the ending signals are let through again.
  void started(pid_t group);
  // True once the program has ended; it is not collected yet, so its
  // process group number cannot be taken by another.
  static bool hasEnded(pid_t pid);
  // Waits for the program to end and collects its wait status (0 when the
  // system collected it already); the group is forgotten first, with the
  // signals held back, so the handler never signals a number that is free.
  int collect(pid_t pid);
};

}  // namespace qv
