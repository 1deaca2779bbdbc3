#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/exits.h"
#include "dialogue/title_panel.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

namespace {

struct Archive {
  std::string_view file;
  std::string_view command;
  std::string_view line;
};

const Archive kRunTime = {"QUENVIS3.EXE", "QUENVIS3", "Extracting compressed files from QUENVIS3.EXE (FOXPRO RUN)"};
const Archive kOverlays = {"QUENVIS2.EXE", "QUENVIS2", "Extracting compressed files from QUENVIS2.EXE (FOXPRO OVL)"};
const Archive kProgram = {"QUENVIS1.EXE", "QUENVIS1", "Extracting compressed files from QUENVIS1.EXE (PRG & DATA)"};
const Archive kManuals = {"MANUALS.EXE", "MANUALS", "Extracting compressed files from MANUALS.EXE (MANUAL)"};

// An archive that is not there or did not expand: the installation did not
// succeed. Whatever arrived or expanded so far stays where it is.
[[noreturn]] void reportArchiveProblem(InstallState& state, Console& console,
                                       std::initializer_list<std::string_view> message) {
  console.clearScreen();
  showTitlePanel(state, console);
  console.moveCursor(12, 9);
  printPieces(console, message);
  reportFailure(state, console, 16, 18);
}

// The last row below the extraction line that holds anything: where what
// the archive printed ends (10 when it printed nothing).
int lastWrittenRow(const Console& console) {
  for (int row = ScreenModel::kRows; row > 10; --row)
    for (int col = 1; col <= ScreenModel::kCols; ++col)
      if (console.screen().cell(row, col).ch != ' ') return row;
  return 10;
}

// An archive that failed: what it printed stays on the screen, so that the
// user can read why, and the report follows it. Rows 22 and 23 belong to the
// end banner: output that reaches them first moves up.
[[noreturn]] void reportExpansionFailure(InstallState& state, Console& console, const Archive& archive) {
  constexpr int kLastFailureRow = 21;
  int row = lastWrittenRow(console);
  for (; row + 2 > kLastFailureRow; --row) {
    console.moveCursor(ScreenModel::kScrollRows, 1);
    console.endLine();
  }
  console.moveCursor(row + 1, 9);
  printPieces(console, {"Unable to expand ", archive.file});
  reportFailure(state, console, row + 2, 18);
}

void runArchive(InstallState& state, Console& console, DiskServices& disk, const Archive& archive) {
  console.clearScreen();
  showTitlePanel(state, console);
  printAt(console, 10, 9, archive.line);
  disk.runCommand(archive.command);
  if (disk.errorLevel() != 0) reportExpansionFailure(state, console, archive);
}

}  // namespace

// Runs each archive in the current directory (the target directory), where it
// expands itself, and deletes it afterwards.
void extractArchives(InstallState& state, Console& console, DiskServices& disk) {
  // An upgrade of a version without FOXPRUN.EXE keeps its own run-time files.
  const bool expandFoxpro = !state.upgrading || state.foxprunPresent;

  std::vector<const Archive*> toRun;
  if (expandFoxpro) toRun.insert(toRun.end(), {&kRunTime, &kOverlays});
  toRun.push_back(&kProgram);
  if (state.manualsCopied) toRun.push_back(&kManuals);

  // Every archive must have arrived before any is expanded: a copy may have
  // failed without the installer being told.
  console.clearScreen();
  showTitlePanel(state, console);
  for (const Archive* archive : toRun) {
    console.moveCursor(10, 1);
    if (!disk.listFiles(archive->file).ok())
      reportArchiveProblem(state, console,
                           {"Unable to locate ", archive->file, " in ", state.targetDrive, state.installDir});
  }

  if (expandFoxpro) {
    runArchive(state, console, disk, kRunTime);
    runArchive(state, console, disk, kOverlays);
  }
  // Both were copied in every case; an upgrade that keeps its run-time files
  // has no use for them. A deletion that fails leaves a file behind and
  // changes nothing else, so its result is not looked at.
  (void)disk.deleteFiles(kOverlays.file);
  (void)disk.deleteFiles(kRunTime.file);

  runArchive(state, console, disk, kProgram);
  (void)disk.deleteFiles(kProgram.file);

  if (state.manualsCopied) {
    runArchive(state, console, disk, kManuals);
    (void)disk.deleteFiles(kManuals.file);
  }
  console.clearScreen();
}

}  // namespace qv
