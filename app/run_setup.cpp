#include "app/run_setup.h"

#include "disks/host_disks.h"

#include <filesystem>
#include <optional>

#include "app/drive_setup.h"
#include "console/shown_quote.h"
#include "disks/cue_image.h"
#include "host/host_paths.h"

namespace qv {

namespace {

// What a recording would write over, of the files the run reads: the
// emulator's configuration (qv-install --mounts dosbox.conf --record
// dosbox.conf) or a disk of a drive (with the BIN of a CUE sheet). Empty when it is none of them.
std::string readByTheRun(const Arguments& arguments, const MachineConfig& config) {
  const std::filesystem::path record = host::hostPath(*arguments.recordFile);
  if (arguments.mountsFile && host::sameEntry(record, host::hostPath(*arguments.mountsFile)))
    return "the emulator configuration that --mounts reads";
  for (const DriveConfig& drive : config.drives)
    for (const std::filesystem::path& disk : drive.disks) {
      if (disk.empty()) continue;
      if (host::sameEntry(record, disk)) return std::string("a disk of drive ") + drive.letter + ":";
      // A CD kept as a sheet is read from its BIN too.
      if (const auto bin = cueBinOf(disk); bin && host::sameEntry(record, *bin))
        return std::string("the BIN of the CD in drive ") + drive.letter + ":";
    }
  return {};
}

}  // namespace

std::unique_ptr<DosMachine> setUpRun(const Arguments& arguments, const char* const* environment, Unattended& unattended,
                                     std::vector<std::string>& problems) {
  const std::optional<MachineConfig> config = driveSetup(arguments, environment, problems);
  if (!config) return nullptr;
  if (arguments.recordFile) {
    if (const std::string what = readByTheRun(arguments, *config); !what.empty()) {
      problems.push_back(shown(*arguments.recordFile) + " cannot be written (it is " + what +
                         "): name another file to record into");
      return nullptr;
    }
  }
  std::string error;
  std::unique_ptr<DosMachine> machine = DosMachine::create(*config, hostDisks(), error);
  if (!machine) {
    problems.push_back(error);
    return nullptr;
  }
  if (!unattended.readAnswers(problems)) return nullptr;
  return machine;
}

}  // namespace qv
