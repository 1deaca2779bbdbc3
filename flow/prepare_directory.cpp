#include "dialogue/title_panel.h"
#include "flow/create_target_directory.h"
#include "flow/locate_previous_version.h"
#include "flow/steps.h"

namespace qv {

// Makes the target drive current, then makes and enters the new directory or,
// when upgrading, enters the earlier version's directory and tells its kind.
StepOutcome prepareDirectory(InstallState& state, Console& console, DiskServices& disk) {
  console.clearScreen();
  showTitlePanel(state, console);
  state.menuChoice = 0;
  disk.runCommand(state.targetDrive);
  if (!state.upgrading) return createTargetDirectory(state, console, disk);
  return locatePreviousVersion(state, console, disk);
}

}  // namespace qv
