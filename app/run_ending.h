// What the shell shows once a run has ended and the screen is gone: where
// the installation is, or what a run that did not complete left on the
// target and what the next run offers for it.
#pragma once

#include <string>
#include <vector>

#include "dialogue/install_state.h"
#include "dos/dos_machine.h"

namespace qv {

// The lines, for the run's exit status and its state at the end (runInstaller's
// endState) over the machine it ran on.
std::vector<std::string> lastLines(int status, const InstallState& end, const DosMachine& machine);

}  // namespace qv
