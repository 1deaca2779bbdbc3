// What the user chose, shown back for a Yes; a No offers to take the answers
// again from the target drive on.
#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

StepOutcome confirmSelections(InstallState& state, Console& console) {
  // The field shows the first level only; the summary the whole name.
  blankRows(console, state.dirPromptRow, 47, 25, 1);
  printAt(console, state.dirPromptRow, 47, state.dirLevel1);

  console.moveCursor(19, 9);
  setHighlight(state, console);
  if (state.upgrading)
    printPieces(console, {" Previous version was INSTALLED on ", state.targetDrive, " in a DIRECTORY named ",
                          state.installDir, " "});
  else
    printPieces(console, {" Install Quennoral Vistrak on DRIVE ", state.targetDrive, " in a DIRECTORY named ",
                          state.installDir, " "});
  setNormal(state, console);

  printAt(console, 21, 10, "Are the above selections CORRECT ( Y or N ) [Y] ");
  console.moveCursor(21, 58);
  askYesNo(state, console);
  echoAnswer(console, 21, 58, state.lastKey);
  if (!answeredNo(state)) return StepOutcome::Continue;

  printAt(console, 22, 10, "Do you want to re-enter the information ( Y or N ) [Y] ");
  console.moveCursor(22, 65);
  askYesNo(state, console);
  echoAnswer(console, 22, 65, state.lastKey);
  if (answeredNo(state)) reportFailure(state, console, 23, 18, kExitCancelled);
  return StepOutcome::BackToTargetDrive;
}

}  // namespace qv
