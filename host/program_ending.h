// A program started by the interpreter runs in a group of its own (a
// process group on POSIX). While it runs, whatever ends the installer from
// outside (on POSIX the signals SIGTERM, SIGHUP, SIGINT, SIGQUIT; on Windows
// Ctrl+Break, the console window closed, logoff and shutdown) first ends
// that group, then does what it did before (restore the terminal and end the
// installer), so that no program is left running when the installer is
// gone. A signal the installer ignores stays ignored and ends nothing. One
// implementation per platform (program_ending-<platform>.cpp).
#pragma once

#include <stdint.h>

namespace qv {

// A started program as the platform names it: its process id on POSIX; on
// Windows started() takes the handle of its job, hasEnded() and collect()
// the handle of its process.
using ProgramId = intptr_t;

// One at a time: the interpreter runs one program and waits for it.
class ProgramEnding {
 public:
  // Installs the handlers and blocks the ending signals until started().
  ProgramEnding();
  // Puts the installer's own handlers and signal mask back.
  ~ProgramEnding();
  ProgramEnding(const ProgramEnding&) = delete;
  ProgramEnding& operator=(const ProgramEnding&) = delete;

  // The program's group from now on (its process id, or job; 0 when it did
  // not start); the ending signals are let through again.
  void started(ProgramId group);
  // True once the program has ended; it is not collected yet, so its
  // process group number cannot be taken by another.
  static bool hasEnded(ProgramId pid);
  // Waits for the program to end and collects its status (the wait status
  // on POSIX, the exit code on Windows; 0 when the system collected it
  // already); the group is forgotten first, with the signals held back, so
  // the handler never signals a number that is free.
  int collect(ProgramId pid);
};

}  // namespace qv
