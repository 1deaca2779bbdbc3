// The distribution builder on Windows: wide-character calls on the paths
// std::filesystem holds in UTF-16 already, and no reparse point of the tree
// followed.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "tools/builder_host.h"

namespace qv::tools {

namespace fs = std::filesystem;

const char* const kStubFileName = "qv-sfx.exe";

std::string lastReason() {
  DWORD error = GetLastError();
  wchar_t wide[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, wide,
                           sizeof wide / sizeof wide[0], nullptr);
  if (n == 0) return "system error " + std::to_string(error);
  char text[1024];
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr) <= 0) {
    return "system error " + std::to_string(error);
  }
  std::string reason(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

NativeHandle openSource(const fs::path& path, bool folder, bool followLinks) {
  DWORD flags = (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0) | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoHandle;
  BY_HANDLE_FILE_INFORMATION info;
  bool isFolder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  // A junction or a symbolic link is not packed; wine shows a host link as
  // a reparse point only in the attributes of its name.
  DWORD attributes = GetFileAttributesW(path.c_str());
  bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
              (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
  if (link && !followLinks) {
    CloseHandle(h);
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return kNoHandle;
  }
  if (isFolder != folder) {
    CloseHandle(h);
    SetLastError(folder ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED);
    return kNoHandle;
  }
  return reinterpret_cast<NativeHandle>(h);
}

// Windows keeps no mark of a program file: its name says it.
NativeHandle createOutput(const fs::path& path, bool) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(h);
}

long long readSome(NativeHandle file, char* buffer, std::size_t capacity) {
  DWORD chunk = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, chunk, &n, nullptr)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return n;
}

// A positioned write moves the file pointer on Windows: it is put back.
bool writeAt(NativeHandle file, std::uint64_t offset, const void* data, std::size_t length) {
  HANDLE h = reinterpret_cast<HANDLE>(file);
  LARGE_INTEGER zero{};
  LARGE_INTEGER here{};
  if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT)) return false;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  bool ok = WriteFile(h, data, static_cast<DWORD>(length), &n, &at) && n == length;
  DWORD error = GetLastError();
  if (!SetFilePointerEx(h, here, nullptr, FILE_BEGIN)) return false;
  SetLastError(error);
  return ok;
}

fs::path makeTemporaryFolder(const fs::path& parent, const std::string& prefix) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%lu-%lu", prefix.c_str(), static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(GetTickCount64() + attempt));
    fs::path folder = parent / name;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

bool renamePath(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool makeNewFolder(const fs::path& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

// A folder made under a temporary name has the usual rights already.
void giveUsualMode(const fs::path&) {}

fs::path ownFolder() {
  wchar_t path[32768];
  DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (n == 0 || n >= sizeof path / sizeof path[0]) return {};
  return fs::path(path).parent_path();
}

void prepareBuilder() {}

namespace {

// The build folder for the console's control handler, which runs in a
// thread of its own while the program goes on.
std::atomic<bool> held{false};
fs::path heldFolder;

BOOL WINAPI removeAndEnd(DWORD) {
  if (held.exchange(false)) {
    std::error_code ec;
    fs::remove_all(heldFolder, ec);
  }
  // Not handled: the system ends the program as it would have.
  return FALSE;
}

}  // namespace

void removeWhenEnded(const fs::path& folder) {
  keepWhenEnded();
  heldFolder = folder;
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(removeAndEnd, TRUE) != 0;
  held = true;
}

void keepWhenEnded() { held = false; }

bool errorOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace qv::tools
