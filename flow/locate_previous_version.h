// An upgrade's directory: entered, and the earlier version's kind found out.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"

namespace qv {

StepOutcome locatePreviousVersion(InstallState& state, Console& console, DiskServices& disk);
// The earlier version's directory is not there: the message and the
// two-choice menu, which goes back to the target drive or ends the run.
StepOutcome reportPreviousDirectoryMissing(InstallState& state, Console& console);

}  // namespace qv
