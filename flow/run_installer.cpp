#include "flow/run_installer.h"

#include "dialogue/exits.h"
#include "flow/steps.h"

namespace qv {

namespace {

[[noreturn]] void runSteps(InstallState& state, Console& console, DiskServices& disk) {
  showOpeningScreens(state, console, disk);
  askDistributionDrive(state, console, disk);
  for (;;) {
    askTargetDrive(state, console, disk);
    enterDirectoryName(state, console);
    if (confirmSelections(state, console) == StepOutcome::BackToTargetDrive) continue;
    if (prepareDirectory(state, console, disk) == StepOutcome::BackToTargetDrive) continue;
    break;
  }
  // From here on every step acts on the target directory.
  state.targetChanged = true;
  removePreviousVersion(state, disk);
  transferFiles(state, console, disk);
  offerManuals(state, console, disk);
  extractArchives(state, console, disk);
  showCompletion(state, console, disk);
}

}  // namespace

int runInstaller(Console& console, DiskServices& disk, InstallState* endState) {
  InstallState state;
  console.setTextMode();
  try {
    runSteps(state, console, disk);
  } catch (const RunEnded& end) {
    console.handBack();
    if (endState != nullptr) *endState = state;
    return end.status;
  }
}

}  // namespace qv
