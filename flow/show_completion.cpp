#include <string_view>

#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

constexpr std::string_view kRequirements[] = {
    "       Quennoral Vistrak was SUCCESSFULLY installed.  When the program is",
    "       started it will REQUIRE approximately 440K of free RAM(memory) AND",
    "       500K of disk space for TEMPORARY work files. If EITHER of these is",
    "       not available, the results are unpredictable.",
    "",
    "       The FIRST time Quennoral Vistrak is started, it will automatically",
    "       activate a  CONFIGURATION menu.  This menu has the options for you",
    "       to personalize the Quennoral Vistrak program for YOUR own use.",
    "",
};

}  // namespace

// The completion screen; leaves the DOS current drive and directory at the
// installed application, where its start command works, and ends the run.
void showCompletion(InstallState& state, Console& console, DiskServices& disk) {
  setHighlight(state, console);
  printAt(console, 5, 8, boxTopLine(61));
  printAt(console, 6, 8, boxTextLine("   YOUR CONFIG.SYS FILE MUST HAVE THE STATEMENTS: FILES=40   "));
  printAt(console, 7, 8, boxTextLine("   AND BUFFERS=20.    SEE QV_INSTL.DOC FOR ADDITIONAL INFO   "));
  printAt(console, 8, 8, boxBottomLine(61));
  setNormal(state, console);
  console.endLine();

  for (std::string_view line : kRequirements) printPieces(console, {line});

  setHighlight(state, console);
  printAt(console, 20, 14, " To start Quennoral Vistrak type QV at the DOS prompt ");
  setNormal(state, console);

  // The directory was entered before; this leaves DOS there for the start
  // command, and there is nothing to report if it fails now.
  disk.runCommand(state.targetDrive);
  (void)disk.changeDirectory(state.installDir);
  finishInstall(state, console, kExitCompleted);
}

}  // namespace qv
