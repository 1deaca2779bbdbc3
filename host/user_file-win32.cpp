#include <windows.h>

#include <cerrno>
#include <cstring>

#include "host/host_files-win32.h"
#include "host/host_handle.h"
#include "host/user_file.h"

namespace qv::host {

namespace {

std::string systemReason() { return std::strerror(win32::errnoOf(::GetLastError())); }

}  // namespace

UserFileRead readUserFile(const std::filesystem::path& path, const std::function<bool(std::string_view)>& take) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it can be named
  // as one. Opening a named pipe or a device does not wait.
  HostHandle file(win32::nativeOf(::CreateFileW(win32::userPath(path).c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!file.valid()) return {false, systemReason()};
  const HANDLE handle = win32::handleOf(file.get());
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: return {false, "it is a named pipe"};
    case FILE_TYPE_CHAR: return {false, "it is a device"};
    default: return {false, "it is not a regular file"};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return {false, systemReason()};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {false, "it is a folder"};
  char block[64 * 1024];
  while (true) {
    DWORD got = 0;
    if (!::ReadFile(handle, block, sizeof block, &got, nullptr)) return {false, systemReason()};
    if (got == 0 || !take(std::string_view(block, got))) return {true, {}};
  }
}

std::FILE* openUserFileToWrite(const std::filesystem::path& path, std::string& why) {
  // Opening a named pipe here does not wait for its other end.
  std::FILE* file = ::_wfopen(win32::userPath(path).c_str(), L"wb");
  if (file == nullptr) why = std::strerror(errno);
  return file;
}

}  // namespace qv::host
