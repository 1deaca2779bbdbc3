// What the drive settings need to know of the host: the process's
// environment, the user's home and data folders, and how the disks of a
// removable drive are written in one setting. One implementation per
// platform (host_environment-<platform>.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qv::host {

// The value of NAME in an environment (a null-terminated array of
// "NAME=value" strings, as `environ`); null when it is not set.
const char* environmentValue(const char* const* environment, const std::string& name);

// A path as the user knows it: "~/..." when it lies in the home folder.
std::string homeRelative(const std::filesystem::path& path, const std::filesystem::path& home);

// The environment the installer was started with: "NAME=value" strings in
// UTF-8 (on POSIX the bytes as they are), ending with a null pointer.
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

// Why a value of the environment cannot be taken as text on this host, or
// "" when it can. On POSIX every value is bytes, as a path is; on Windows a
// value may hold UTF-16 that is no text, an unpaired surrogate, which
// processEnvironment() keeps in the bytes its value would have so that the
// variable can be named: "holds an unpaired surrogate (U+D800), which is no
// character".
std::string unreadableText(std::string_view value);

// What separates the folders of the disks of a removable drive in one
// setting: ':' on POSIX, ';' on Windows, where ':' is part of a path.
char diskListSeparator();

// A folder of a setting as the user meant it: on Windows without the double
// quotes that cmd keeps in the value of `set DOSDRIVE_A="C:\My Dists"` (no
// Windows name holds a quote); on POSIX as it is.
std::string unquotedFolder(std::string_view folder);

// The separator of the other platform's disk lists that a folder of a
// setting holds where this host's separator would stand (';' or ',' on
// POSIX; on Windows a ':' that is no drive letter's), for a hint that
// names the right one; 0 when it holds none.
char foreignDiskSeparator(std::string_view folder);

// Mount lines as users of this host write them, for the hints that show
// one: "mount c ~/dos" and "mount a /media/floppy -t floppy" on POSIX,
// "mount c "C:\DOS Games"" and "mount a A:\ -t floppy" on Windows.
std::string folderMountExample();
std::string floppyMountExample();

// The variables that say where the user's data folder is, as a message
// names them: "HOME (or XDG_DATA_HOME)", "LOCALAPPDATA".
std::string dataFolderVariables();

}  // namespace qv::host
