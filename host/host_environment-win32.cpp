#include <stdlib.h>

#include <system_error>

#include "host/host_environment.h"

namespace qv::host {

namespace fs = std::filesystem;

// The C run-time's copy, in the process's code page like every other
// narrow string of the program.
const char* const* processEnvironment() { return _environ; }

std::filesystem::path homeFolder(const char* const* environment) {
  const char* profile = environmentValue(environment, "USERPROFILE");
  if (profile && *profile) return profile;
  const char* drive = environmentValue(environment, "HOMEDRIVE");
  const char* path = environmentValue(environment, "HOMEPATH");
  if (drive && *drive && path && *path) return std::string(drive) + path;
  return {};
}

std::filesystem::path userDataFolder(const char* const* environment) {
  const char* local = environmentValue(environment, "LOCALAPPDATA");
  if (local && std::filesystem::path(local).is_absolute()) return local;
  const std::filesystem::path home = homeFolder(environment);
  std::error_code ec;
  if (home.empty() || !std::filesystem::is_directory(home, ec)) return {};
  return home / "AppData" / "Local";
}

MissingDataFolder missingDataFolder(const char* const* environment,
                                    const std::function<std::string(const std::filesystem::path&)>& quoted) {
  const std::filesystem::path home = homeFolder(environment);
  return {home.empty() ? "there is no local data folder (LOCALAPPDATA and USERPROFILE are not set)"
                       : "the user profile " + quoted(home) +
                             " (USERPROFILE) does not exist and LOCALAPPDATA "
                             "is not set",
          "LOCALAPPDATA"};
}

std::string shownFolder(const std::filesystem::path& folder, const char* const* environment) {
  for (const std::string name : {"LOCALAPPDATA", "USERPROFILE"}) {
    const char* value = environmentValue(environment, name);
    if (!value || !*value) continue;
    const std::filesystem::path relative =
        folder.lexically_normal().lexically_relative(std::filesystem::path(value).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") continue;
    return "%" + name + "%" + (relative == "." ? "" : "\\" + fs::path(relative).make_preferred().string());
  }
  return folder.string();
}

// ':' is part of a Windows path (C:\DOS).
char diskListSeparator() { return ';'; }

}  // namespace qv::host
