#include "console/host_console.h"
#include "console/terminal_console.h"
#include "console/terminal_port.h"

namespace qv {

bool HostConsole::attached() { return terminal_port::attached(); }

std::unique_ptr<HostConsole> HostConsole::open(std::string& error) { return TerminalConsole::open(error); }

}  // namespace qv
