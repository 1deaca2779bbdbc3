// The directory name: typed into a highlighted field over the default \QV,
// refused when it holds a blank, a slash or a dot, then upper-cased and split
// into its levels. Anything else DOS may still refuse when the directory is
// made or entered.
#include "dialogue/dialogue.h"
#include "dos/dos_name.h"
#include "flow/screen_text.h"
#include "flow/split_directory_name.h"
#include "flow/steps.h"

namespace qv {

namespace {

constexpr int kFieldCol = 47;

void showAdvice(InstallState& state, Console& console) {
  if (state.upgrading) {
    state.dirPromptRow = 16;
    printAt(console, 14, 10, "Enter DIRECTORY name where the previous version of QV was installed");
    return;
  }
  state.dirPromptRow = 17;
  printAt(console, 13, 10, "For file organization, I recommend the program be installed in");
  printPieces(console,
              {state.indent, "its own subdirectory on the ", state.targetDrive, " drive. The default name for the"});
  printPieces(console, {state.indent, "directory is `\\QV' although you may assign any name you desire"});
  printPieces(console, {state.indent, "Directory name examples:      \\QV  or  \\MONEY\\QV  or  \\ANYNAME"});
}

std::string readEntry(const InstallState& state, Console& console) {
  console.moveCursor(state.dirPromptRow, 10);
  console.printText("Enter a name for the sub-directory   ");
  setHighlight(state, console);
  console.printText("\\QV" + std::string(22, ' '));
  console.endLine();
  setNormal(state, console);
  console.moveCursor(state.dirPromptRow, kFieldCol);
  return console.readLine();
}

bool isRefused(const std::string& name) { return name.find_first_of(" /.") != std::string::npos; }

void showInvalidNameNotice(Console& console) {
  printAt(console, 22, 10, "INVALID DIRECTORY NAME !!!!  Press any key  ");
  waitAnyKey(console);
  blankRows(console, 22, 10, 60, 1);
}

}  // namespace

void enterDirectoryName(InstallState& state, Console& console) {
  for (;;) {
    showAdvice(state, console);
    const std::string entry = readEntry(state, console);
    if (entry.empty()) {
      state.installDir = "\\QV";
      state.dirLevel1 = "\\QV";
      state.dirLevel2.clear();
      state.dirLevel3.clear();
      return;
    }
    const std::string name = entry.front() == '\\' ? entry : "\\" + entry;
    if (isRefused(name)) {
      showInvalidNameNotice(console);
      continue;
    }
    state.installDir = dosUpper(name);  // only a to z change
    const DirectoryLevels levels = splitDirectoryName(state.installDir);
    state.dirLevel1 = levels.level1;
    state.dirLevel2 = levels.level2;
    state.dirLevel3 = levels.level3;
    return;
  }
}

}  // namespace qv
