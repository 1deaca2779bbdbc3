// Starting a program by name: NAME.COM, NAME.EXE, then NAME.BAT in the
// directory the name points to (the current directory when it has no path).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Console;
class DosMachine;

// Looks the program up and runs it as a host executable in the current
// directory of the current drive, its output shown at the cursor. Returns
// its exit code; nullopt (with the message printed) when none was started.
std::optional<int> startProgram(DosMachine& machine, Console& console, std::string_view word,
                                const std::vector<std::string>& arguments);

}  // namespace qv
