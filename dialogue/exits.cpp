#include "dialogue/exits.h"

#include "dialogue/dialogue.h"

namespace qv {

void reportFailure(InstallState& state, Console& console, int row, int col, ExitStatus status) {
  console.moveCursor(row, col);
  setHighlight(state, console);
  console.printText(" Program installation was ** NOT ** successful ");
  console.endLine();
  finishInstall(state, console, status);
}

void finishInstall(InstallState& state, Console& console, ExitStatus status) {
  console.moveCursor(22, 28);
  setHighlight(state, console);
  console.printText(" --==> END OF INSTALL <==-- ");
  console.endLine();
  console.moveCursor(23, 29);
  console.printText(" Press any key to EXIT !! ");
  console.endLine();
  waitAnyKey(console);
  console.moveCursor(1, 1);
  throw RunEnded{status};
}

}  // namespace qv
