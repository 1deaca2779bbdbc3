// The console of the machine the installer runs on: the terminal on POSIX
// systems (terminal_console.h), the Windows console on Windows. The program
// opens it through here and never names the device.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "console/machine_status.h"

namespace qv {

class HostConsole : public Console {
 public:
  // Standard input and output are the host's console, so that a screen can
  // be drawn and keys read.
  static bool attached();
  // Fails, with a message that says what is missing, when there is no
  // console to draw on. Nothing is drawn until setTextMode().
  static std::unique_ptr<HostConsole> open(std::string& error);

  // The status line of row 26 and the receiver of the disk keys; may be null.
  virtual void setMachineStatus(MachineStatus* status) = 0;
};

}  // namespace qv
