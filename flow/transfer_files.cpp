#include <array>
#include <string>
#include <string_view>

#include "flow/copy_destination.h"
#include "flow/screen_text.h"
#include "flow/steps.h"
#include "flow/transfer_from_disk.h"

namespace qv {

namespace {

// Each name ends with the blank that separates source and destination.
constexpr std::array<std::string_view, 5> kReadFiles = {
    "QV_FILES.DOC ", "QV_FEATU.DOC ", "QV_READ.ME ", "QV_INVOI ", "QV_LICEN.DOC ",
};

void copyFromDistribution(const InstallState& state, DiskServices& disk, std::string_view namePiece) {
  disk.runCommand("COPY " + state.distDrive + std::string(namePiece) + copyDestination(state));
}

}  // namespace

// Copies the read-me documents and the first archive from disk 1, then asks
// for disks 2 and 3 and copies their archives.
void transferFiles(InstallState& state, Console& console, DiskServices& disk) {
  console.moveCursor(10, 9);
  printPieces(console, {"Transferring READ FILES from ", state.distDrive, " to ", state.targetDrive, state.installDir});
  for (std::string_view name : kReadFiles) copyFromDistribution(state, disk, name);

  console.moveCursor(12, 9);
  printPieces(console,
              {"Transferring QUENVIS1.EXE from ", state.distDrive, " to ", state.targetDrive, state.installDir});
  copyFromDistribution(state, disk, "QUENVIS1.EXE ");

  transferFromDisk(state, console, disk, 2);
  transferFromDisk(state, console, disk, 3);
}

}  // namespace qv
