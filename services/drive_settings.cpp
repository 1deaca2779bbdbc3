#include "services/drive_settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qv {
namespace fs = std::filesystem;

std::optional<MachineConfig> driveSettingsFromEnvironment(std::string& error) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) {
    error = "the working directory cannot be read (" + ec.message() + "): start qv-install in an existing folder";
    return std::nullopt;
  }
  MachineConfig config;
  config.hostCwd = cwd;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("DOSDRIVE_") + letter;
    const char* value = std::getenv(variable.c_str());
    if (!value) continue;
    const std::string text = value;
    if (text.empty()) {
      error = variable + " is empty: give it a folder, or several separated by ':' for a drive with a stack of disks";
      return std::nullopt;
    }
    DriveConfig dc;
    dc.letter = letter;
    std::size_t start = 0;
    while (true) {
      const auto colon = text.find(':', start);
      dc.disks.emplace_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    dc.removable = dc.disks.size() > 1;
    config.drives.push_back(std::move(dc));
  }
  if (config.drives.empty()) config.drives.push_back(DriveConfig{'A', {cwd}, false});
  return config;
}

}  // namespace qv
