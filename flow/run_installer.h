#pragma once

#include "console/console.h"
#include "dos/disk_services.h"

namespace qv {

// One whole run: the steps in order with their ways back. Returns the exit
// status once the end banner's key has been pressed; the console is handed back.
int runInstaller(Console& console, DiskServices& disk);

}  // namespace qv
