// A new installation's directory: made and entered level by level.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"

namespace qv {

StepOutcome createTargetDirectory(InstallState& state, Console& console, DiskServices& disk);
// "The directory \QV already exists OR could NOT be created." on row 14.
void printCannotCreate(const InstallState& state, Console& console);

}  // namespace qv
