#include "app/drive_setup.h"

#include <filesystem>
#include <system_error>

#include "services/drive_settings.h"
#include "services/mount_config.h"

namespace qv {
namespace fs = std::filesystem;

std::optional<MachineConfig> driveSetup(const Arguments& arguments, const char* const* environment,
                                        std::vector<std::string>& problems) {
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  if (ec) {
    problems.push_back("the folder qv-install was started in cannot be read (" + ec.message() +
                       "): start it in an existing folder");
    return std::nullopt;
  }
  DriveSettings settings = arguments.mountsFile
                               ? driveSettingsFromMountsFile(*arguments.mountsFile, homeFolder(environment))
                               : driveSettingsFromEnvironment(environment);
  problems.insert(problems.end(), settings.problems.begin(), settings.problems.end());
  std::optional<MachineConfig> config = machineConfigOf(settings, start, defaultHardDiskFolder(environment), problems);
  // The default hard disk is no folder the user named: row 26 says where it is.
  if (config)
    for (DriveConfig& drive : config->drives)
      if (drive.madeOnFirstUse)
        drive.statusNote =
            std::string(1, drive.letter) + ": " + homeRelative(drive.disks.front(), homeFolder(environment));
  return config;
}

}  // namespace qv
