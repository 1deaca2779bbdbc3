#include "flow/steps.h"
#include "flow/exits.h"
namespace qv {

void showCompletion(InstallState& state, Console& console, DiskServices&) { finishInstall(state, console); }

}  // namespace qv
