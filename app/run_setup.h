// Everything a run needs before its screen starts, checked at once so that
// every problem is told on a terminal as the user left it: the drives of the
// arguments and the environment, the machine over them, and the answers of a
// replay.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/unattended.h"
#include "dos/dos_machine.h"

namespace qv {

// The machine of the run; null, and every problem found (each naming its
// cause first, then what to do), when the run cannot start.
std::unique_ptr<DosMachine> setUpRun(const Arguments& arguments, const char* const* environment, Unattended& unattended,
                                     std::vector<std::string>& problems);

}  // namespace qv
