#include <string>

#include "dialogue/dialogue.h"
#include "flow/copy_destination.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

void reportManualsMissing(InstallState& state, Console& console) {
  if (state.fileFound) return;
  blankRows(console, 20, 1, 75, 4);
  printAt(console, 21, 10, "Unable to locate the file `MANUALS.EXE' on distribution disk # 3 ");
  printAt(console, 22, 10, "The QV instruction manual will NOT be installed at this time.");
  printAt(console, 23, 10, "Press any key to continue.");
  waitAnyKey(console);
  blankRows(console, 21, 10, 65, 3);
}

}  // namespace

// Offers to copy the manuals archive; without it the installation goes on
// without manuals.
void offerManuals(InstallState& state, Console& console, DiskServices& disk) {
  state.manualsCopied = false;
  state.fileFound = true;

  console.moveCursor(20, 10);
  printPieces(console, {"The program documentation may be transfered from ", state.distDrive, " to ", state.targetDrive,
                        state.installDir});
  printAt(console, 21, 10, "If you've already extracted the manuals you should respond `N'");
  printAt(console, 22, 10, "Transfer AND expand the instruction manuals  ( Y or N ) [Y] ");
  console.moveCursor(22, 71);
  askYesNo(state, console);
  if (answeredNo(state)) return;

  console.moveCursor(20, 1);
  // Missing, behind an open door or unreadable: the manuals cannot be had.
  if (!disk.listFiles(state.distDrive + "MANUALS.EXE").ok()) state.fileFound = false;
  reportManualsMissing(state, console);
  if (!state.fileFound) return;

  blankRows(console, 20, 1, 75, 4);
  console.moveCursor(20, 9);
  printPieces(console,
              {"Transferring MANUALS.EXE from ", state.distDrive, " to ", state.targetDrive, state.installDir});
  disk.runCommand("COPY " + state.distDrive + "MANUALS.EXE " + copyDestination(state));
  state.manualsCopied = true;
}

}  // namespace qv
