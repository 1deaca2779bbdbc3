#include <array>
#include <string_view>

#include "flow/steps.h"

namespace qv {

namespace {

// The program files of a version that ran on FOXPRUN.EXE.
constexpr std::array<std::string_view, 8> kFoxprunFiles = {
    "FOXPRUN.*", "QV*.FOX", "QVPRTCDE.DBF", "CONFIG.FX", "QV.BAT", "QVNAME.TXT", "QV*.COM", "READ-*.*",
};

// The program files of a version that ran on FOXPRORT.EXE (and, when both
// lists run, what is left after the first one).
constexpr std::array<std::string_view, 6> kFoxprortFiles = {
    "QV*.FXP", "QV.BAT", "QVCKDOOR.BIN", "QVRF.COM", "FOXUSER.DBF", "FOXUSER.FPT",
};

}  // namespace

// Deletes the earlier version's program files in the current directory, which
// directory preparation made the earlier version's. A pattern without a match
// is normal: an earlier version need not have every file, so no result is
// looked at.
void removePreviousVersion(InstallState& state, DiskServices& disk) {
  if (!state.upgrading) return;
  if (state.foxprunPresent)
    for (std::string_view pattern : kFoxprunFiles) (void)disk.deleteFiles(pattern);
  if (state.foxprortPresent)
    for (std::string_view pattern : kFoxprortFiles) (void)disk.deleteFiles(pattern);
}

}  // namespace qv
