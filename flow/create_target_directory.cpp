#include <string>

#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/create_target_directory.h"
#include "flow/directory_recovery.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

void printCannotCreate(const InstallState& state, Console& console) {
  console.moveCursor(14, 9);
  printPieces(console, {"The directory ", state.installDir, " already exists OR could NOT be created."});
}

// Makes and enters up to three levels. The sequence always runs to its end: a
// failed action is handled and the next action follows, whatever the menu
// answer was; only the last answer decides where the run goes afterwards.
StepOutcome createTargetDirectory(InstallState& state, Console& console, DiskServices& disk) {
  console.moveCursor(10, 9);
  printPieces(console, {"Creating directory ", state.installDir, " on drive ", state.targetDrive});

  const bool multiLevel = !state.dirLevel2.empty() || !state.dirLevel3.empty();
  auto make = [&](const std::string& level) {
    if (disk.makeDirectory(level).ok()) {
      state.targetChanged = true;
      return;
    }
    // In a deeper name a refused make is expected (the level may exist); the
    // attempt to enter it shows whether it is usable.
    if (multiLevel) return;
    console.clearScreen();
    showTitlePanel(state, console);
    printCannotCreate(state, console);
    offerDirectoryRecovery(state, console);
  };
  auto enter = [&](const std::string& level) {
    if (!disk.changeDirectory(level).ok()) offerDirectoryRecovery(state, console);
  };

  make(state.dirLevel1);
  enter(state.dirLevel1);
  if (!state.dirLevel2.empty()) {
    make(state.dirLevel2);
    enter(state.dirLevel2);
  }
  if (!state.dirLevel3.empty()) {
    make(state.dirLevel3);
    enter(state.dirLevel3);
  }

  switch (state.menuChoice) {
    case '1': return StepOutcome::BackToTargetDrive;
    case '3': reportFailure(state, console, 18, 18, kExitCancelled);
    default: return StepOutcome::Continue;
  }
}

}  // namespace qv
