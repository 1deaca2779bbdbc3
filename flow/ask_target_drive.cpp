// The hard disk to install on, or the drive of the earlier version. This is
// where the run comes back to when the user wants to enter the answers again.
#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/drive_answer.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

// C to G in either case, and Escape; Return has no default here.
const std::set<std::uint8_t>& targetDriveKeys() {
  static const std::set<std::uint8_t> keys = driveAnswerKeys('C', 'G', {key::kEscape});
  return keys;
}

}  // namespace

void askTargetDrive(InstallState& state, Console& console, DiskServices& disk) {
  console.clearScreen();
  state.indent = std::string(9, ' ');
  showTitlePanel(state, console);

  console.moveCursor(9, 10);
  printPieces(console, {"Where is the DISTRIBUTION disk (A, B, C, D, E, F, G, H)  [A] ", state.distDrive});
  printAt(console, 11, 10,
          state.upgrading ? "Which DRIVE contains the earlier VERSION of QV (C, D, E, F, G)"
                          : "On which HARD DISK DRIVE will QV be installed (C, D, E, F, G) ");
  setHighlight(state, console);
  printAt(console, 12, 10, " Press ESC to EXIT ");
  setNormal(state, console);

  console.moveCursor(11, 72);
  state.driveKey = 0;
  state.driveKey = askKey(state, console, targetDriveKeys());
  if (state.driveKey == key::kEscape) reportFailure(state, console, 14, 18, kExitCancelled);
  state.targetDrive = driveSpecOfAnswer(state.driveKey);

  setHighlight(state, console);
  console.moveCursor(12, 10);
  printPieces(console, {" You selected drive ", state.targetDrive, " "});
  setNormal(state, console);

  if (!state.upgrading) {
    // Try the target drive with a switch to it and back; whatever the
    // interpreter says about it shows from row 13, column 10.
    console.printText(state.indent);
    disk.runCommand(state.targetDrive);
    disk.runCommand(state.distDrive);
  }
}

}  // namespace qv
