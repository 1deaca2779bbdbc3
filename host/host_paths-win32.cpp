#include <windows.h>

#include <vector>

#include "host/host_files-win32.h"
#include "host/host_paths.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

// Opens whatever `path` leads to, links followed, only to ask about it.
HostHandle openToLookAt(const fs::path& path) {
  return HostHandle(win32::nativeOf(::CreateFileW(win32::longPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
}

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH ||
         error == ERROR_BAD_NET_NAME || error == ERROR_DIRECTORY;
}

}  // namespace

fs::path hostPath(std::string_view text) {
  if (text.empty()) return {};
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return fs::path(std::move(wide));
}

std::string pathText(const fs::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr, nullptr);
  return text;
}

std::FILE* openFile(const fs::path& path, const char* mode) {
  if (path.empty()) return nullptr;
  std::wstring wideMode;
  for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(*c);
  return ::_wfopen(win32::longPath(path).c_str(), wideMode.c_str());
}

std::optional<PathKind> pathKind(const fs::path& path, std::error_code& error) {
  error.clear();
  if (path.empty()) return PathKind::Missing;
  const HostHandle opened = openToLookAt(path);
  if (!opened.valid()) {
    const DWORD code = ::GetLastError();
    if (isMissing(code)) return PathKind::Missing;
    error = std::error_code(static_cast<int>(code), std::system_category());
    return std::nullopt;
  }
  const HANDLE handle = win32::handleOf(opened.get());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    // Devices and pipes have no such information: they are no files.
    return PathKind::Other;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) || ::GetFileType(handle) != FILE_TYPE_DISK)
    return PathKind::Other;
  return PathKind::File;
}

// A reparse point is listed with its own attributes.
bool entryExists(const fs::path& path) {
  return !path.empty() && ::GetFileAttributesW(win32::longPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

fs::path resolvedPath(const fs::path& path) {
  if (path.empty()) return {};
  // Windows takes "." and ".." by the spelling, before any link.
  const fs::path full(win32::plainPath(win32::longPath(path)));
  std::vector<fs::path> rest;
  for (fs::path at = full;;) {
    const HostHandle opened = openToLookAt(at);
    if (opened.valid()) {
      if (const auto final = win32::finalPath(win32::handleOf(opened.get()))) {
        fs::path result(win32::plainPath(*final));
        for (auto part = rest.rbegin(); part != rest.rend(); ++part) result /= *part;
        return result;
      }
      return full;
    }
    if (!at.has_relative_path()) return full;
    rest.push_back(at.filename());
    at = at.parent_path();
  }
}

bool sameName(const fs::path& a, const fs::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

bool sameEntry(const fs::path& a, const fs::path& b) {
  const HostHandle first = openToLookAt(a);
  const HostHandle second = openToLookAt(b);
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return first.valid() && second.valid() && ::GetFileInformationByHandle(win32::handleOf(first.get()), &x) &&
         ::GetFileInformationByHandle(win32::handleOf(second.get()), &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// A folder a user makes in the profile is the user's by the rights it
// inherits there.
bool makeUserFolder(const fs::path& path, std::error_code& error) {
  error.clear();
  if (::CreateDirectoryW(win32::longPath(path).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
    return true;
  error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
  return false;
}

// A new folder takes the rights its parent passes on: below the user's own
// temporary folder, the user's alone.
bool makeNewPrivateFolder(const fs::path& path, std::error_code& error) {
  if (!::CreateDirectoryW(win32::longPath(path).c_str(), nullptr)) {
    const DWORD code = ::GetLastError();
    error = code == ERROR_ALREADY_EXISTS ? std::make_error_code(std::errc::file_exists)
                                         : std::error_code(static_cast<int>(code), std::system_category());
    return false;
  }
  error.clear();
  return true;
}

}  // namespace qv::host
