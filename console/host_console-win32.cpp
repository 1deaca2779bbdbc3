#include "console/host_console.h"
#include "console/windows_console-win32.h"

namespace qv {

bool HostConsole::attached() { return WindowsConsole::attached(); }

std::unique_ptr<HostConsole> HostConsole::open(std::string& error) { return WindowsConsole::open(error); }

}  // namespace qv
