// The menus offered when the installation directory cannot be made or entered.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"

namespace qv {

void offerDirectoryRecovery(InstallState& state, Console& console);
StepOutcome offerLocateRecovery(InstallState& state, Console& console);

}  // namespace qv
