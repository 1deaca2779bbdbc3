// What the drive settings need to know of the host: the process's
// environment, the user's home and data folders, and how the disks of a
// removable drive are written in one setting. One implementation per
// platform (host_environment-<platform>.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qv::host {

// The value of NAME in an environment (a null-terminated array of
// "NAME=value" strings, as `environ`); null when it is not set.
const char* environmentValue(const char* const* environment, const std::string& name);

// A path as the user knows it: "~/..." when it lies in the home folder.
std::string homeRelative(const std::filesystem::path& path, const std::filesystem::path& home);

// The environment the installer was started with: "NAME=value" strings,
// ending with a null pointer.
const char* const* processEnvironment();

// The user's home folder: from the environment, else from the system's
// account of the user; empty when there is none.
std::filesystem::path homeFolder(const char* const* environment);

// The folder where a program keeps the user's data (on POSIX
// $XDG_DATA_HOME when absolute, else ~/.local/share; on Windows
// %LOCALAPPDATA%); empty when there is no such folder to keep it in (no
// home folder, or one that does not exist).
std::filesystem::path userDataFolder(const char* const* environment);

// Why userDataFolder() is empty ("there is no home folder (HOME is not
// set)"), a folder named in it as `quoted` gives it, and the variable that
// names the folder it would be kept in.
struct MissingDataFolder {
  std::string why;
  std::string variable;
};
MissingDataFolder missingDataFolder(const char* const* environment,
                                    const std::function<std::string(const std::filesystem::path&)>& quoted);

// A folder as the user knows it, for the status line: on POSIX "~/..."
// when it lies in the home folder; on Windows "%LOCALAPPDATA%\..." (or
// "%USERPROFILE%\...") when it lies there; else the path itself.
std::string shownFolder(const std::filesystem::path& folder, const char* const* environment);

// What separates the folders of the disks of a removable drive in one
// setting: ':' on POSIX, ';' on Windows, where ':' is part of a path.
char diskListSeparator();

}  // namespace qv::host
