#include "flow/steps.h"
#include "flow/exits.h"
namespace qv {

StepOutcome prepareDirectory(InstallState&, Console&, DiskServices&) { return StepOutcome::Continue; }
void createTargetDirectory(InstallState&, Console&, DiskServices&) {}
StepOutcome locatePreviousVersion(InstallState&, Console&, DiskServices&) { return StepOutcome::Continue; }
void offerDirectoryRecovery(InstallState&, Console&) {}
StepOutcome offerLocateRecovery(InstallState&, Console&) { return StepOutcome::Continue; }
void showWrongDirectoryNotice(InstallState& state, Console& console) { reportFailure(state, console, 14, 18); }

}  // namespace qv
