#include <string>

#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "flow/directory_recovery.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

const std::string kMenuIndent(25, ' ');

void printFirstChoice(Console& console) {
  printAt(console, 16, 9, "Do you want to:  1 - Enter a DIFFERENT dir name and/or drive.");
}

}  // namespace

// The three-choice menu of a new installation. The answer is only recorded:
// the directory sequence goes on and acts on the last answer at its end.
void offerDirectoryRecovery(InstallState& state, Console& console) {
  printFirstChoice(console);
  console.moveCursor(17, 1);
  printPieces(console, {kMenuIndent, "2 - Put Quennoral Vistrak in directory ", state.dirLevel1});
  console.moveCursor(18, 1);
  printPieces(console, {kMenuIndent, "3 - Terminate the install program."});
  printAt(console, 20, 9, "Enter your choice ( 1, 2, or 3 ) ");
  console.moveCursor(20, 42);
  state.menuChoice = askKey(state, console, {'1', '2', '3'});
  blankRows(console, 14, 1, 75, 8);
}

// The two-choice menu of an upgrade: back to the target drive, or the end.
StepOutcome offerLocateRecovery(InstallState& state, Console& console) {
  printFirstChoice(console);
  console.moveCursor(17, 1);
  printPieces(console, {kMenuIndent, "2 - Terminate the install program."});
  printAt(console, 20, 9, "Enter your choice ( 1 or 2 ) ");
  console.moveCursor(20, 40);
  state.menuChoice = askKey(state, console, {'1', '2'});
  if (state.menuChoice == '2') reportFailure(state, console, 18, 18, kExitCancelled);
  return StepOutcome::BackToTargetDrive;
}

}  // namespace qv
