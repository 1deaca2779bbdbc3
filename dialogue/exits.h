// The two ways a run ends. Neither returns: they unwind to runInstaller, which
// hands the console back and returns the exit status.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"

namespace qv {

enum ExitStatus : int { kExitCompleted = 0, kExitFailed = 1, kExitSetupError = 2 };

// Carries the end of a run up from whatever depth it happened at.
struct RunEnded {
  int status;
};

[[noreturn]] void reportFailure(InstallState& state, Console& console, int row, int col);
[[noreturn]] void finishInstall(InstallState& state, Console& console, int status = kExitCompleted);

}  // namespace qv
