// The first archive on the distribution drive, checked once its drive is chosen.
#pragma once

#include <string>

#include "console/console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"

namespace qv {

// Returns only when `path` is found; otherwise reports and ends the run.
void checkFirstArchive(InstallState& state, Console& console, DiskServices& disk, const std::string& path,
                       const std::string& drive);

}  // namespace qv
