#include "flow/locate_previous_version.h"
#include "dialogue/title_panel.h"
#include "flow/directory_recovery.h"
#include "flow/screen_text.h"
#include "flow/steps.h"
#include "flow/wrong_directory_notice.h"

namespace qv {

StepOutcome reportPreviousDirectoryMissing(InstallState& state, Console& console) {
  console.clearScreen();
  showTitlePanel(state, console);
  console.moveCursor(14, 9);
  printPieces(console, {"Unable to locate directory ", state.installDir, " on the ", state.targetDrive, " drive."});
  return offerLocateRecovery(state, console);
}

// Enters the earlier version's directory and finds out which run-time file it
// holds; the cleanup that follows depends on it.
StepOutcome locatePreviousVersion(InstallState& state, Console& console, DiskServices& disk) {
  if (!disk.changeDirectory(state.installDir).ok()) return reportPreviousDirectoryMissing(state, console);

  state.foxprunPresent = true;
  state.foxprortPresent = true;
  console.clearScreen();

  if (const ServiceResult probe = disk.listFiles("FOXPRUN.EXE"); !probe.ok()) {
    if (probe.error() != ServiceError::FileNotFound) showWrongDirectoryNotice(state, console);
    state.foxprunPresent = false;
  }
  if (!state.foxprunPresent && !disk.listFiles("FOXPRORT.EXE").ok()) showWrongDirectoryNotice(state, console);

  console.clearScreen();
  showTitlePanel(state, console);
  return StepOutcome::Continue;
}

}  // namespace qv
