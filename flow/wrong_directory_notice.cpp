#include <string>

#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/screen_text.h"
#include "flow/steps.h"
#include "flow/wrong_directory_notice.h"

namespace qv {

// The earlier version's directory holds neither run-time file: the user must
// start again from the right place. The failure line takes the empty row 14.
void showWrongDirectoryNotice(InstallState& state, Console& console) {
  const std::string indent(10, ' ');
  showTitlePanel(state, console);
  printAt(console, 12, 11, "To upgrade from Version 2.x OR Version 3.x you MUST be in the");
  console.moveCursor(13, 1);
  printPieces(console, {indent, "directory where the ORIGINAL Quennoral Vistrak was installed."});
  console.endLine();
  printPieces(console, {indent, "Exit install program then restart it with the correct"});
  setHighlight(state, console);
  printAt(console, 16, 15, " DRIVE and DIRECTORY:     Press any key... ");
  setNormal(state, console);
  waitAnyKey(console);
  reportFailure(state, console, 14, 18);
}

}  // namespace qv
