// Which drive holds the distribution; the first archive must be there before
// anything else happens.
#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/check_first_archive.h"
#include "flow/drive_answer.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

const std::set<std::uint8_t>& distributionDriveKeys() {
  static const std::set<std::uint8_t> keys = driveAnswerKeys('A', 'H', {key::kReturn, key::kEscape});
  return keys;
}

}  // namespace

void askDistributionDrive(InstallState& state, Console& console, DiskServices& disk) {
  console.clearScreen();
  showTitlePanel(state, console);
  printAt(console, 9, 10, "Where is the DISTRIBUTION disk (A, B, C, D, E, F, G, H)  [A] ");
  console.moveCursor(9, 72);
  state.driveKey = 0;
  state.driveKey = askKey(state, console, distributionDriveKeys());
  if (state.driveKey == key::kEscape) reportFailure(state, console, 14, 18, kExitCancelled);
  if (state.driveKey == key::kReturn) state.driveKey = 'A';
  state.distDrive = driveSpecOfAnswer(state.driveKey);
  checkFirstArchive(state, console, disk, state.distDrive + "QUENVIS1.EXE", state.distDrive);
}

}  // namespace qv
