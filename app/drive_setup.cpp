#include "app/drive_setup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "console/shown_quote.h"
#include "disks/host_disks.h"
#include "dos/drive_settings.h"
#include "dos/mount_config.h"
#include "host/host_environment.h"
#include "host/host_paths.h"
#include "host/image_file.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

// Why there is no hard disk C: when no setting names one and there is no
// data folder for the default one, and what to set.
std::string noHardDisk(const Arguments& arguments, const char* const* environment) {
  const host::MissingDataFolder missing =
      host::missingDataFolder(environment, [](const fs::path& folder) { return shown(folder); });
  if (arguments.mountsFile)
    return "there is no hard disk C:, as " + shown(*arguments.mountsFile) + " mounts no C:, and " + missing.why +
           " to keep the default one in: mount c in the file, or set " + missing.variable + " to a folder that exists";
  return "there is no hard disk C:, as DOSDRIVE_C is not set, and " + missing.why +
         " to keep the default one in: set DOSDRIVE_C to a folder, or " + missing.variable + " to a folder that exists";
}

}  // namespace

std::optional<MachineConfig> driveSetup(const Arguments& arguments, const char* const* environment,
                                        std::vector<std::string>& problems) {
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  if (ec) {
    problems.push_back("the folder qv-install was started in cannot be read (" + ec.message() +
                       "): start it in an existing folder");
    return std::nullopt;
  }
  DriveSettings settings =
      arguments.mountsFile ? driveSettingsFromMountsFile(host::hostPath(*arguments.mountsFile), homeFolder(environment))
                           : driveSettingsFromEnvironment(environment);
  problems.insert(problems.end(), settings.problems.begin(), settings.problems.end());
  const fs::path defaultHardDisk = defaultHardDiskFolder(environment);
  std::optional<MachineConfig> config = machineConfigOf(settings, start, defaultHardDisk, hostDisks(), problems);
  // The installation goes to a hard disk, C: unless the user chooses another;
  // a machine without one is told of now, not after every question.
  const bool hardDiskSet = std::any_of(settings.drives.begin(), settings.drives.end(),
                                       [](const DriveSetting& drive) { return drive.letter == 'C'; });
  if (!hardDiskSet && defaultHardDisk.empty() && settings.problems.empty()) {
    problems.push_back(noHardDisk(arguments, environment));
    return std::nullopt;
  }
  // Row 26 says where the default hard disk lies, which is no folder the
  // user named, and which image a fixed drive is.
  if (config)
    for (DriveConfig& drive : config->drives)
      if (drive.madeOnFirstUse || (!drive.removable && host::isImageFile(drive.disks.front())))
        drive.statusNote = std::string(1, drive.letter) + ": " + host::shownFolder(drive.disks.front(), environment);
  return config;
}

}  // namespace qv
