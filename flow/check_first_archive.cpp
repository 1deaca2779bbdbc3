// The first archive on the distribution drive: without it there is nothing to
// install, so its absence ends the run with advice on what to check.
#include <algorithm>

#include "dialogue/exits.h"
#include "flow/check_first_archive.h"
#include "flow/screen_text.h"
#include "flow/steps.h"

namespace qv {

void checkFirstArchive(InstallState& state, Console& console, DiskServices& disk, const std::string& path,
                       const std::string& drive) {
  // The cursor stands just after the answer cell, so a listing fills the two
  // rows below the question.
  if (disk.listFiles(path).ok()) return;

  // Every failure alike: not there, no disk, door open, no such drive.
  const std::string name = path.substr(path.size() - std::min<std::size_t>(path.size(), 12));
  const std::string margin(15, ' ');
  console.moveCursor(12, 21);
  printPieces(console, {"Unable to locate ", name, " on drive ", drive});
  printPieces(console, {margin, "Please check to see that QV DISK # 1 is in drive ", drive});
  printPieces(console, {margin, "or, if installing from a HARD disk, that QUENVIS1.EXE"});
  printPieces(console, {margin, "is in the SAME sub-directory as the install program."});
  reportFailure(state, console, 16, 18);
}

}  // namespace qv
