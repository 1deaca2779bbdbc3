#include "app/run_ending.h"

#include <filesystem>
#include <optional>

#include "console/shown_quote.h"
#include "dialogue/exits.h"
#include "host/host_paths.h"

namespace qv {

namespace {

// "C:\QV is the host folder /home/ann/dos/QV", "C:\QV is \QV in
// /home/ann/dos/hdd.img, partition 1": the drive's current directory, where
// it lies on the host. Over an overlay, where the run's writes went and
// what they lie over: "… is the host folder ~/changes/QV over ~/dos/QV".
std::optional<std::string> whereOnHost(const DosMachine& machine, char drive) {
  const std::string directory = std::string(1, drive) + ":" + machine.currentDirectoryText(drive);
  Disk* disk = machine.disk(drive);
  if (const auto folder = machine.hostPath(drive, machine.currentDirectory(drive))) {
    const auto written = disk->writtenPath(machine.currentDirectory(drive));
    if (written && *written != *folder)
      return directory + " is the host folder " + shown(*written) + " over " + shown(*folder);
    return directory + " is the host folder " + shown(*folder);
  }
  const std::optional<Disk::ImagePlace> place = disk ? disk->imagePlace() : std::nullopt;
  if (!place) return std::nullopt;
  return directory + " is " + machine.currentDirectoryText(drive) + " in " + shown(place->image) +
         (place->partition ? ", partition " + std::to_string(*place->partition) : "");
}

}  // namespace

std::vector<std::string> lastLines(int status, const InstallState& end, const DosMachine& machine) {
  if (status == kExitCompleted) {
    // The completion screen leaves the installation's drive and directory current.
    const auto where = whereOnHost(machine, machine.currentDrive());
    return where ? std::vector<std::string>{*where} : std::vector<std::string>{};
  }
  const std::string how = status == kExitCancelled ? "The installation was ended" : "The installation failed";
  if (!end.targetChanged || end.targetDrive.empty()) {
    std::vector<std::string> lines{how + " before anything was changed."};
    const std::filesystem::path& made = machine.madeFolder();
    if (!made.empty() && machine.firstMadeFolder() == made)
      lines.push_back("Only the folder of the hard disk, " + shown(made) + ", was made; it is empty.");
    else if (!made.empty())
      lines.push_back("Only the folder of the hard disk, " + shown(made) +
                      ", was made, with the folders above it from " + shown(machine.firstMadeFolder()) +
                      " on; they are empty.");
    return lines;
  }
  // A target that takes no writes (a CD, a write-protected image) holds
  // nothing of the run, however far its steps went.
  const char drive = end.targetDrive.front();
  if (const Disk* disk = machine.disk(drive); disk && disk->writeFault() != DosFault::None)
    return {how + " before anything was changed: " + end.targetDrive + " takes no writes."};
  // Directory preparation left the target directory current on its drive.
  const std::string directory = std::string(1, drive) + ":" + machine.currentDirectoryText(drive);
  std::vector<std::string> lines{how + " before it was complete: " + directory + " holds part of it."};
  if (const auto where = whereOnHost(machine, drive)) lines.push_back(*where);
  // Lines that fit a console of 80 columns, which breaks longer ones for good.
  lines.push_back(std::string("To install over it, run qv-install again ") +
                  (end.upgrading ? "as a new installation" : "with the same answers") + " and choose 2 at");
  lines.push_back("\"The directory " + end.installDir + " already exists OR could NOT be created.\"");
  return lines;
}

}  // namespace qv
