// What the Windows files of the DOS layer share: text between the program's
// narrow strings and Windows' wide ones, long paths, the system's reasons as
// errno values, and entries of a folder held open, reached by name and
// checked after opening so that nothing leads out of that folder.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/host_handle.h"

namespace qv::win32 {

inline HANDLE handleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
inline NativeHandle nativeOf(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(handle);
}

// The program's narrow strings are UTF-8. nullopt for text that is not
// (a name that holds an unpaired surrogate has no UTF-8 form).
std::optional<std::wstring> wide(const std::string& text);
std::optional<std::string> narrow(const std::wstring& text);

// An absolute path in the form that lifts the length limit (\\?\C:\...,
// \\?\UNC\server\share\...).
std::wstring longPath(const std::filesystem::path& path);

// A path of the system's own form (\\?\C:\..., \\?\UNC\server\...) as users
// write it: C:\..., \\server\...; any other path as it is.
std::wstring plainPath(std::wstring path);

// A path the user wrote, as CreateFileW takes it: as written, so that a
// device such as NUL or CON stays one, unless it is too long for that; then
// in its \\?\ form.
std::wstring userPath(const std::filesystem::path& path);

// The errno value that stands for a Windows error.
int errnoOf(DWORD error);

// A name Windows does not keep as a file of a folder: empty, "." or "..",
// with a separator, or one that windowsNameProblem (host/windows_names.h)
// finds fault with: a ':' (an alternate data stream), a character Windows
// refuses, a trailing dot or blank, or a device (CON, NUL, COM1 ..., with or
// without an extension).
bool isUnusableName(const std::wstring& name);

// The full path of an open file or folder (\\?\...), as the system has it now.
std::optional<std::wstring> finalPath(HANDLE handle);

// What an entry must be to be opened: anything, a file, or a folder.
enum class EntryShape { Any, File, Folder };

// Opens the entry `name` of the open folder `folder` by its name relative to
// the folder's handle, so that the entry is always one of that folder,
// wherever the folder is now, and a reparse point (junction, symbolic link)
// is opened as itself, never followed. `access` as for CreateFileW;
// `disposition` OPEN_EXISTING, or CREATE_NEW to make a new file (or a new
// folder with EntryShape::Folder); FILE_FLAG_SEQUENTIAL_SCAN in `flags` is
// kept. On failure returns an invalid handle with the errno value in `error`.
HostHandle openEntry(NativeHandle folder, const std::string& name, DWORD access, DWORD disposition, DWORD flags,
                     int& error, EntryShape shape = EntryShape::Any);

// Renames the open `entry` to `name` in the open folder `folder`, over an
// entry of that name; false with the errno value in `error` otherwise.
bool renameInto(HANDLE entry, NativeHandle folder, const std::string& name, int& error);

}  // namespace qv::win32
