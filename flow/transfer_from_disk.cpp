#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/exits.h"
#include "flow/copy_destination.h"
#include "flow/screen_text.h"
#include "flow/steps.h"
#include "flow/transfer_from_disk.h"

namespace qv {

namespace {

// What differs between the disk-2 and the disk-3 step.
struct DiskStep {
  int promptRow;
  std::string_view prompt;
  std::string_view hint;
  std::string_view archive;
  std::string_view label;
  std::vector<int> rowsErasedAfterCheck;
  std::string_view transferLine;
  std::string_view copyPiece;
};

const DiskStep kDisk2 = {
    14,
    " PUT DISTRIBUTION DISK # 2 IN DRIVE ",
    " (If installing FROM hi density disk, hard disk, OR CD; disregard) ",
    "QUENVIS2.EXE",
    "2",
    {19, 20, 21, 22, 15, 16, 17, 18},
    "Transferring QUENVIS2.EXE from ",
    "QUENVIS2.EXE ",
};

const DiskStep kDisk3 = {
    17,
    " PUT DISTRIBUTION DISK # 3 IN DRIVE ",
    " (If installing FROM hi density disk, hard disk, OR CD; disregard ) ",
    "QUENVIS3.EXE",
    "3",
    {19, 20, 21, 22},
    "Transferring QUENVIS3.EXE from ",
    "QUENVIS3.EXE ",
};

void eraseReportArea(Console& console) { blankRows(console, 20, 1, 75, 4); }

// Shows why a check failed and counts it; the next prompt does the waiting.
void reportDiskProblem(InstallState& state, Console& console) {
  if (!state.fileFound) {
    eraseReportArea(console);
    console.moveCursor(21, 19);
    printPieces(console, {"Unable to locate ", state.archiveName, " on drive ", state.distDrive});
    console.moveCursor(22, 1);
    printPieces(console, {std::string(16, ' '), "Please check to see that QV DISK # ", state.diskLabel, " is in ",
                          state.distDrive});
    ++state.diskFailures;
  }
  if (!state.driveReady) {
    eraseReportArea(console);
    console.moveCursor(21, 19);
    printPieces(console, {"You forgot to close the DOOR on drive ", state.distDrive});
    console.moveCursor(22, 1);
    printPieces(console, {std::string(18, ' '), "Please CLOSE it and then press enter."});
    ++state.diskFailures;
  }
}

}  // namespace

// Asks for one distribution disk until its archive is found, at most two
// failed checks, then copies the archive.
void transferFromDisk(InstallState& state, Console& console, DiskServices& disk, int diskNumber) {
  const DiskStep& step = diskNumber == 2 ? kDisk2 : kDisk3;
  const int row = step.promptRow;

  state.diskFailures = 0;
  for (;;) {
    if (state.diskFailures == 2) reportFailure(state, console, 23, 18);

    setHighlight(state, console);
    console.moveCursor(row, 9);
    printPieces(console, {step.prompt, state.distDrive, " Press any key when ready "});
    printAt(console, row + 1, 9, step.hint);
    setNormal(state, console);
    waitAnyKey(console);
    printAt(console, row + 1, 9, std::string(68, ' '));

    state.fileFound = true;
    state.driveReady = true;
    if (const ServiceResult check = disk.listFiles(state.distDrive + std::string(step.archive)); !check.ok()) {
      // A drive that does not answer gets the door report; every other
      // failure means the archive cannot be had from there.
      if (check.error() == ServiceError::DiskNotReady)
        state.driveReady = false;
      else
        state.fileFound = false;
    }
    state.diskLabel = step.label;
    state.archiveName = step.archive;

    reportDiskProblem(state, console);
    if (state.fileFound && state.driveReady) break;
  }

  for (int erased : step.rowsErasedAfterCheck) blankRows(console, erased, 1, 75, 1);
  console.moveCursor(row + 1, 9);
  printPieces(console, {step.transferLine, state.distDrive, " to ", state.targetDrive, state.installDir});
  disk.runCommand("COPY " + state.distDrive + std::string(step.copyPiece) + copyDestination(state));
}

}  // namespace qv
