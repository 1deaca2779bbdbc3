#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/create_target_directory.h"
#include "flow/directory_recovery.h"
#include "flow/locate_previous_version.h"
#include "flow/steps.h"

namespace qv {

// Makes the target drive current, then makes and enters the new directory or,
// when upgrading, enters the earlier version's directory and tells its kind.
//
// A target drive that cannot be made current (no such drive, or no disk in
// it) is met as a directory that cannot be entered: everything after the
// switch would act on the drive that stayed current, which is never the
// user's choice (often the distribution). In an upgrade the earlier version
// is not there to be found; in a new installation the directory cannot be
// made, and "put it there anyway" tries the drive again (a disk may have
// been put in).
StepOutcome prepareDirectory(InstallState& state, Console& console, DiskServices& disk) {
  state.menuChoice = 0;
  for (;;) {
    console.clearScreen();
    showTitlePanel(state, console);
    // What the interpreter says against the drive stands below the panel.
    console.moveCursor(12, 9);
    disk.runCommand(state.targetDrive);
    if (disk.currentDrive() == state.targetDrive.front()) break;
    if (state.upgrading) return reportPreviousDirectoryMissing(state, console);
    printCannotCreate(state, console);
    offerDirectoryRecovery(state, console);
    if (state.menuChoice == '1') return StepOutcome::BackToTargetDrive;
    if (state.menuChoice == '3') reportFailure(state, console, 18, 18, kExitCancelled);
  }
  if (!state.upgrading) return createTargetDirectory(state, console, disk);
  return locatePreviousVersion(state, console, disk);
}

}  // namespace qv
