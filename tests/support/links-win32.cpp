#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/links.h"

namespace qv::test {

namespace {

// The mount point form of a reparse buffer (what a junction holds).
struct MountPointBuffer {
  DWORD ReparseTag;
  WORD ReparseDataLength;
  WORD Reserved;
  WORD SubstituteNameOffset;
  WORD SubstituteNameLength;
  WORD PrintNameOffset;
  WORD PrintNameLength;
  WCHAR PathBuffer[1];
};

bool makeJunction(const std::wstring& target, const std::wstring& link) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + target;
  const std::size_t names = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  std::vector<unsigned char> buffer(offsetof(MountPointBuffer, PathBuffer) + names);
  auto* mount = reinterpret_cast<MountPointBuffer*>(buffer.data());
  mount->ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
  mount->ReparseDataLength = static_cast<WORD>(8 + names);
  mount->SubstituteNameOffset = 0;
  mount->SubstituteNameLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  mount->PrintNameOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  mount->PrintNameLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
  std::memcpy(mount->PathBuffer, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(mount->PathBuffer + substitute.size() + 1, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool made = folder != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
  if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
  if (!made) ::RemoveDirectoryW(link.c_str());
  return made;
}

// Under wine, the host's path of a Windows path; empty elsewhere.
std::string hostPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // A function of wine's own kernel32, absent on Windows.
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  char* name = unixName(path.c_str());
  if (!name) return {};
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

// Runs one of the host's programs (wine starts them like any other) and
// waits for it.
bool runHostCommand(const wchar_t* program, const std::string& command) {
  std::wstring wideCommand(command.begin(), command.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program, wideCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return true;
}

// wine keeps no reparse points of its own: there the host's symbolic link
// stands in for a junction, as a Windows program sees one there (a folder
// with the reparse attribute that opens elsewhere). It is made by the host's ln.
bool makeHostLink(const std::wstring& target, const std::wstring& link) {
  const std::string unixTarget = hostPath(target);
  const std::string unixLink = hostPath(link);
  if (unixTarget.empty() || unixLink.empty()) return false;
  if (!runHostCommand(L"Z:\\bin\\ln", "ln -s \"" + unixTarget + "\" \"" + unixLink + "\"")) return false;
  // wine tells no exit status of a host program, and may say it ended
  // before it did: the link must be there.
  for (int wait = 0; wait < 100; ++wait) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExW(link.c_str(), GetFileExInfoStandard, &data)) return true;
    ::Sleep(20);
  }
  return false;
}

std::wstring full(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).lexically_normal().make_preferred().native();
}

// On Windows itself: a reparse point is removed as itself, never entered.
void removeFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      ::SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
      } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        ::RemoveDirectoryW(path.c_str());
      } else {
        removeFolder(path);
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

void makeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (makeJunction(full(target), full(link)) || makeHostLink(full(target), full(link))) return;
  throw std::runtime_error("cannot link " + link.string() + " to " + target.string());
}

void removeTree(const std::filesystem::path& folder) {
  // wine would follow the host's links it shows as junctions: the host's rm
  // removes them as links.
  if (const std::string unixFolder = hostPath(full(folder)); !unixFolder.empty()) {
    runHostCommand(L"Z:\\bin\\rm", "rm -rf \"" + unixFolder + "\"");
    for (int wait = 0; wait < 100 && ::GetFileAttributesW(full(folder).c_str()) != INVALID_FILE_ATTRIBUTES; ++wait)
      ::Sleep(20);
    return;
  }
  removeFolder(full(folder));
}

}  // namespace qv::test
