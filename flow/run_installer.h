#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"

namespace qv {

// One whole run: the steps in order with their ways back. Returns the exit
// status once the end banner's key has been pressed; the console is handed
// back. `endState`, when given, receives the run's state at its end (the
// target and whether anything was changed there), for what the caller tells
// afterwards.
int runInstaller(Console& console, DiskServices& disk, InstallState* endState = nullptr);

}  // namespace qv
