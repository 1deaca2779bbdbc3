#include <pwd.h>
#include <unistd.h>

#include <system_error>

#include "host/host_environment.h"

extern char** environ;

namespace qv::host {

const char* const* processEnvironment() { return environ; }

std::filesystem::path homeFolder(const char* const* environment) {
  const char* home = environmentValue(environment, "HOME");
  if (home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) return user->pw_dir;
  return {};
}

std::filesystem::path userDataFolder(const char* const* environment) {
  // A relative XDG_DATA_HOME is no data folder: it is ignored, as the XDG
  // base directory rules say.
  const char* data = environmentValue(environment, "XDG_DATA_HOME");
  if (data && std::filesystem::path(data).is_absolute()) return data;
  // A home folder that is not there (HOME=/nonexistent, as for system
  // users) is not made: such a user has no data folder.
  const std::filesystem::path home = homeFolder(environment);
  std::error_code ec;
  if (home.empty() || !std::filesystem::is_directory(home, ec)) return {};
  return home / ".local" / "share";
}

MissingDataFolder missingDataFolder(const char* const* environment,
                                    const std::function<std::string(const std::filesystem::path&)>& quoted) {
  const std::filesystem::path home = homeFolder(environment);
  return {home.empty() ? "there is no home folder (HOME is not set)"
                       : "the home folder " + quoted(home) + " (HOME) does not exist",
          "HOME"};
}

std::string shownFolder(const std::filesystem::path& folder, const char* const* environment) {
  return homeRelative(folder, homeFolder(environment));
}

std::string unreadableText(std::string_view) { return {}; }

char diskListSeparator() { return ':'; }

// A quote is a character of a POSIX name like any other.
std::string unquotedFolder(std::string_view folder) { return std::string(folder); }

char foreignDiskSeparator(std::string_view folder) {
  const auto at = folder.find_first_of(";,");
  return at == std::string_view::npos ? 0 : folder[at];
}

std::string dataFolderVariables() { return "HOME (or XDG_DATA_HOME)"; }

std::string folderMountExample() { return "mount c ~/dos"; }
std::string floppyMountExample() { return "mount a /media/floppy -t floppy"; }

}  // namespace qv::host
