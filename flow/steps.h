// The steps of a run, in the order runInstaller calls them. Confirmation and
// directory preparation may send the run back to target drive selection;
// no step after directory preparation goes back. What a step is made of
// lives in its own file and the headers beside it.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"

namespace qv {

void showOpeningScreens(InstallState& state, Console& console, DiskServices& disk);
void askDistributionDrive(InstallState& state, Console& console, DiskServices& disk);
void askTargetDrive(InstallState& state, Console& console, DiskServices& disk);
void enterDirectoryName(InstallState& state, Console& console);
StepOutcome confirmSelections(InstallState& state, Console& console);
StepOutcome prepareDirectory(InstallState& state, Console& console, DiskServices& disk);
void removePreviousVersion(InstallState& state, DiskServices& disk);
void transferFiles(InstallState& state, Console& console, DiskServices& disk);
void offerManuals(InstallState& state, Console& console, DiskServices& disk);
void extractArchives(InstallState& state, Console& console, DiskServices& disk);
[[noreturn]] void showCompletion(InstallState& state, Console& console, DiskServices& disk);

}  // namespace qv
