// Puts the terminal back the way it was found on every way out, including the
// signals that end the program from outside (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT): their handler restores the saved tty mode, leaves the alternate
// screen, shows the cursor and then lets the signal end the program as it
// would have. A window size change only wakes the input wait.
//
// The handlers are process-wide, so only one guard may be installed at a time.
// The POSIX version is terminal_guard-posix.cpp.
#pragma once

#include <string>
#include <string_view>

namespace qv {

class TerminalGuard {
 public:
  // Saves the tty mode of standard input as found, before anything changes
  // it. False when standard input is no terminal.
  bool saveMode();
  // Raw input: no line editing, no echo, no signal keys (Ctrl+C is a key),
  // no flow control, CR kept as CR. Output is left as it was.
  bool enterRawMode();

  // Installs the handlers. `restoreBytes` is written to the terminal by the
  // signal path (leave the alternate screen, cursor on, attributes off).
  bool install(std::string_view restoreBytes, std::string& error);
  // Puts the previous handlers back and puts the saved tty mode back.
  void uninstall();
  ~TerminalGuard() { uninstall(); }

  // Readable after a SIGWINCH: include it in the input wait.
  int wakeFd() const;
  // True once for every burst of SIGWINCH; empties the wake pipe.
  bool takeResize();

  bool installed() const { return installed_; }

 private:
  bool installed_ = false;
  bool saved_ = false;
};

}  // namespace qv
