// What the Windows files of the DOS layer share: text between the program's
// narrow strings and Windows' wide ones, long paths, the system's reasons as
// errno values, and entries of a folder held open, reached by name and
// checked after opening so that nothing leads out of that folder.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "services/host_handle.h"

namespace qv::win32 {

inline HANDLE handleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
inline NativeHandle nativeOf(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(handle);
}

// The program's narrow strings are in the process's code page, as
// std::filesystem takes them. nullopt for text that does not convert both
// ways unchanged.
std::optional<std::wstring> wide(const std::string& text);
std::optional<std::string> narrow(const std::wstring& text);

// An absolute path in the form that lifts the length limit (\\?\C:\...,
// \\?\UNC\server\share\...).
std::wstring longPath(const std::filesystem::path& path);

// The errno value that stands for a Windows error.
int errnoOf(DWORD error);

// A name Windows does not keep as a file of a folder: empty, "." or "..",
// with a separator, a ':' (an alternate data stream), a character Windows
// refuses, a trailing dot or blank, or a device (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, with or without an extension).
bool isUnusableName(const std::wstring& name);

// The full path of an open file or folder (\\?\...), as the system has it now.
std::optional<std::wstring> finalPath(HANDLE handle);

// Opens the entry `name` of the open folder `folder` without following a
// reparse point (junction, symbolic link): CreateFileW with `access`,
// `disposition` and FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS
// added to `flags`; then checks that what was opened lies in that folder
// still (an entry made new elsewhere is removed again; ask for DELETE
// access then). On failure returns an invalid handle with the errno value
// in `error`.
HostHandle openEntry(NativeHandle folder, const std::string& name, DWORD access, DWORD disposition, DWORD flags,
                     int& error);

// The path of the entry `name` of the open folder; nullopt when the name is
// unusable or the folder's path cannot be had.
std::optional<std::wstring> entryPath(NativeHandle folder, const std::string& name);

// Whether the open handle's parent folder is `folder` (compared by the
// system's paths of both, as they are now).
bool liesIn(HANDLE entry, NativeHandle folder);

}  // namespace qv::win32
