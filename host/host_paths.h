// Host paths as the programs hold and compare them. The programs keep their
// text in UTF-8; a path is the host's own (bytes on POSIX, UTF-16 on
// Windows). What is asked of a path here is asked the host's way: on
// Windows at any length (\\?\ forms) and with names compared as Windows
// compares them, in any case. One implementation per platform
// (host_paths-<platform>.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::host {

// The host path that UTF-8 text names, and a path as UTF-8 text for a
// message (on Windows, a unit that is no character shows as U+FFFD).
std::filesystem::path hostPath(std::string_view text);
std::string pathText(const std::filesystem::path& path);

// Opens the file at `path` as std::fopen opens a file name with `mode`.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

enum class PathKind { Missing, Folder, File, Other };
// What `path` leads to, links followed; nullopt, with the reason in
// `error`, when that cannot be found out.
std::optional<PathKind> pathKind(const std::filesystem::path& path, std::error_code& error);

// Whether there is an entry at `path`, a link taken as itself.
bool entryExists(const std::filesystem::path& path);

// The path as the file system has it: absolute, links and "." and ".."
// resolved, each name spelt as its folder keeps it (on Windows in its own
// case and its long form). Where the path leads nowhere yet, the part that
// exists is resolved and the rest kept as written.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// Whether two names of a folder's entries are one name on this host: the
// same bytes on POSIX, the same letters in any case on Windows.
bool sameName(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether two paths lead to one file or folder, however each is spelt.
bool sameEntry(const std::filesystem::path& a, const std::filesystem::path& b);

// Makes the folder `path` (its parent must exist) for the user alone; false,
// with the reason in `error`, when it cannot.
bool makeUserFolder(const std::filesystem::path& path, std::error_code& error);

// Makes the folder `path`, which must not exist yet (its parent must), for
// the user alone from the moment it exists: nobody else can slip anything
// into it. False, with the reason in `error` (file_exists for a name taken),
// when it cannot.
bool makeNewPrivateFolder(const std::filesystem::path& path, std::error_code& error);

}  // namespace qv::host
