// The first screen: the colour question on the start colours, then the
// compression notice with the probe for an already expanded copy, the
// continue question and the upgrade question.
#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

void askColourMonitor(InstallState& state, Console& console) {
  // Written before any colour is set: the text mode's own 7 on 0.
  printAt(console, 15, 18, "A default response is shown in the [ ] brackets");
  printAt(console, 16, 20, "Press RETURN to accept the default response");
  printAt(console, 18, 9, "For example, press enter to accept `Y' if you have a color monitor");
  printAt(console, 20, 10, "You may use the ESCAPE key to exit any time during installation");
  printAt(console, 12, 18, "Are you using a color monitor  ( Y or N ) [Y] ");
  console.moveCursor(12, 64);
  state.lastKey = 0;
  askYesNo(state, console);
  state.textBg = answeredNo(state) ? 0 : 1;
}

void showCompressionNotice(Console& console) {
  printAt(console, 10, 8, " Quennoral Vistrak is distributed in compressed format.  After QV ");
  printAt(console, 11, 8, " has been  expanded by the install  process, it will occupy aprox ");
  printAt(console, 12, 8, " 1.8 MB of disk space.  When the program is running, it will NEED ");
  printAt(console, 13, 8, " an additional 500 KB of free disk space to store TEMP work files ");
  printAt(console, 15, 8, " BE SURE YOU HAVE READ THE FILE `QV_INSTL.DOC' BEFORE PROCEEDING. ");
  printAt(console, 17, 8, " Continue with the installation of QV  ( Y or N ) [Y] ");
}

// Looks for a file of the expanded application in the current directory.
// The listing lands on rows 19 and 20, which are blanked right after.
void probeExpandedCopy(InstallState& state, Console& console, DiskServices& disk) {
  state.fileFound = true;
  state.driveReady = true;
  const ServiceResult result = disk.listFiles("QVCONVRT.FXP");
  if (result.failedWith(ServiceError::DiskNotReady)) {
    state.driveReady = false;
  } else if (!result.ok()) {
    // Not found, or a failure that says nothing was found either: the notice
    // must not claim an expanded copy it has not seen.
    state.fileFound = false;
  }
  blankRows(console, 19, 1, 77, 2);
}

void showExpandedNotice(Console& console) {
  printAt(console, 19, 32, "****  NOTICE  ****");
  printAt(console, 20, 8, " If you received this program from a bulletin board service(BBS), ");
  printAt(console, 21, 8, " it ISN'T necessary to run this install program. The files should ");
  printAt(console, 22, 8, " be un-compressed and ready for use.    Answer NO to the question ");
  printAt(console, 23, 8, " above.  Type QV at the DOS prompt to start the program. ");
}

}  // namespace

void showOpeningScreens(InstallState& state, Console& console, DiskServices& disk) {
  state.textFg = 7;
  state.textBg = 0;
  askColourMonitor(state, console);

  setNormal(state, console);
  console.clearScreen();
  showTitlePanel(state, console);
  showCompressionNotice(console);
  probeExpandedCopy(state, console, disk);
  if (state.fileFound) showExpandedNotice(console);

  console.moveCursor(17, 63);
  state.lastKey = 0;
  askYesNo(state, console);
  echoAnswer(console, 17, 63, state.lastKey);
  blankRows(console, 19, 1, 77, 5);
  if (answeredNo(state)) reportFailure(state, console, 19, 18, kExitCancelled);

  state.upgrading = false;
  printAt(console, 19, 9, "Are you UPGRADING from an EARLIER version of QV ( Y or N ) [N] ");
  console.moveCursor(19, 72);
  state.lastKey = 0;
  askYesNo(state, console);
  state.upgrading = answeredYes(state);
}

}  // namespace qv
