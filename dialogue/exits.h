// The two ways a run ends. Neither returns: they unwind to runInstaller, which
// hands the console back and returns the exit status.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"

namespace qv {

// What a run's exit status tells a script: completed, failed, never started
// (a setup error found before the screen), or ended by the user's own choice
// (Escape at a question, Terminate in a menu, No to going on).
enum ExitStatus : int { kExitCompleted = 0, kExitFailed = 1, kExitSetupError = 2, kExitCancelled = 3 };

// Carries the end of a run up from whatever depth it happened at.
struct RunEnded {
  int status;
};

// The failure line at (row, col), then the end banner. The same line ends a
// run the user chose to end; `status` tells the two apart for the caller.
[[noreturn]] void reportFailure(InstallState& state, Console& console, int row, int col,
                                ExitStatus status = kExitFailed);
[[noreturn]] void finishInstall(InstallState& state, Console& console, ExitStatus status = kExitCompleted);

}  // namespace qv
