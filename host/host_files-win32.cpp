#include "host/host_files-win32.h"

#include <cerrno>
#include <vector>

#include "host/windows_names.h"

namespace qv::win32 {

std::optional<std::wstring> wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::optional<std::string> narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::wstring longPath(const std::filesystem::path& path) {
  std::wstring text = std::filesystem::absolute(path).lexically_normal().make_preferred().native();
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  // A folder's path ends without a separator, except a drive's root.
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  return L"\\\\?\\" + text;
}

std::wstring plainPath(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

std::wstring userPath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return !ec && full.native().size() < MAX_PATH ? path.native() : longPath(path);
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT: return ENOEXEC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_READY: return EIO;
    default: return EIO;
  }
}

bool isUnusableName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos) return true;
  // The rest as the stub and qv-mkdist.exe have it; a name that is no
  // valid UTF-16 is none either.
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return true;
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), utf8.data(), size,
                        nullptr, nullptr);
  return windowsNameProblem(utf8.data(), utf8.size()) != WindowsNameProblem::None;
}

namespace {

// The name of an object (OBJECT_NAME_INFORMATION), of ntdll's own calls.
struct ObjectName {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
};
constexpr int kObjectNameInformation = 1;
extern "C" __declspec(dllimport) LONG NTAPI
    NtQueryObject(HANDLE object, int kind, PVOID information, ULONG length, ULONG* returned);

// The handle's name in the object name space, when it is a path of the DOS
// devices (\??\C:\...), as \\?\C:\...: wine 8 gives no final path over
// MAX_PATH characters (ERROR_MORE_DATA at any size), but names the object.
std::optional<std::wstring> objectPath(HANDLE handle) {
  ULONG size = 0;
  NtQueryObject(handle, kObjectNameInformation, nullptr, 0, &size);
  if (size < sizeof(ObjectName)) size = 1024;
  std::vector<unsigned char> buffer(size);
  if (NtQueryObject(handle, kObjectNameInformation, buffer.data(), size, &size) < 0) return std::nullopt;
  const auto* name = reinterpret_cast<const ObjectName*>(buffer.data());
  const std::wstring text(name->Buffer, name->Length / sizeof(wchar_t));
  if (!text.starts_with(L"\\??\\")) return std::nullopt;
  return L"\\\\?\\" + text.substr(4);
}

}  // namespace

std::optional<std::wstring> finalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    const DWORD size = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    std::optional<std::wstring> path;
    if (size == 0 && ::GetLastError() == ERROR_MORE_DATA) path = objectPath(handle);
    if (size == 0 && !path) return std::nullopt;
    if (size != 0 && size >= buffer.size()) {
      buffer.resize(size + 1);
      continue;
    }
    if (!path) path = std::wstring(buffer.data(), size);
    while (path->size() > 7 && path->back() == L'\\') path->pop_back();  // "\\?\C:\" keeps its own
    return path;
  }
}

namespace {

// The parts of the native file interface that the Windows SDK headers leave
// out: entries are opened, made and renamed by a name relative to the
// handle of the folder that holds them, so no path is looked up again.
constexpr ULONG kOpen = 0x00000001;              // FILE_OPEN
constexpr ULONG kCreate = 0x00000002;            // FILE_CREATE
constexpr ULONG kDirectoryFile = 0x00000001;     // FILE_DIRECTORY_FILE
constexpr ULONG kSequentialOnly = 0x00000004;    // FILE_SEQUENTIAL_ONLY
constexpr ULONG kSynchronousIo = 0x00000020;     // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kNonDirectoryFile = 0x00000040;  // FILE_NON_DIRECTORY_FILE
constexpr ULONG kBackupIntent = 0x00004000;      // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kOpenReparsePoint = 0x00200000;  // FILE_OPEN_REPARSE_POINT
constexpr ULONG kObjCaseInsensitive = 0x00000040;
constexpr int kFileRenameInformation = 10;

struct UnicodeName {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
};

struct ObjectAttributes {
  ULONG Length;
  HANDLE RootDirectory;
  UnicodeName* ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
};

struct IoStatus {
  union {
    LONG Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
};

constexpr int kFileDirectoryInformation = 1;

struct DirectoryInformation {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  ULONG FileAttributes;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

struct RenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

extern "C" {
__declspec(dllimport) LONG NTAPI
    NtCreateFile(HANDLE* file, ACCESS_MASK access, ObjectAttributes* attributes, IoStatus* status, LARGE_INTEGER* size,
                 ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options, PVOID extra, ULONG extraLength);
__declspec(dllimport) LONG NTAPI
    NtSetInformationFile(HANDLE file, IoStatus* status, PVOID information, ULONG length, int kind);
__declspec(dllimport) LONG NTAPI
    NtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apc, PVOID context, IoStatus* status, PVOID information,
                         ULONG length, int kind, BOOLEAN single, UnicodeName* name, BOOLEAN restart);
__declspec(dllimport) ULONG NTAPI RtlNtStatusToDosError(LONG status);
}

int errnoOfStatus(LONG status) { return errnoOf(RtlNtStatusToDosError(status)); }

// Whether the folder's own listing shows the entry as a reparse point. A
// system that keeps host links in place of reparse points (wine) may open
// the link's target even when asked for the link itself; then the listing
// still tells what the entry is. The folder is read through a handle of its
// own, opened again from the one held, since a listing of one name fixes
// what that handle lists from then on.
std::optional<bool> listedAsReparsePoint(NativeHandle folder, UnicodeName& name) {
  UnicodeName itself{0, 0, nullptr};
  ObjectAttributes attributes{sizeof(ObjectAttributes), handleOf(folder), &itself, 0, nullptr, nullptr};
  HANDLE opened = nullptr;
  IoStatus status{};
  if (NtCreateFile(&opened, FILE_LIST_DIRECTORY | SYNCHRONIZE, &attributes, &status, nullptr, 0,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen,
                   kDirectoryFile | kSynchronousIo | kBackupIntent, nullptr, 0) < 0)
    return std::nullopt;
  const HostHandle listing(nativeOf(opened));
  alignas(8) unsigned char buffer[sizeof(DirectoryInformation) + 512 * sizeof(wchar_t)];
  if (NtQueryDirectoryFile(opened, nullptr, nullptr, nullptr, &status, buffer, sizeof buffer, kFileDirectoryInformation,
                           TRUE, &name, TRUE) < 0)
    return std::nullopt;
  return (reinterpret_cast<const DirectoryInformation*>(buffer)->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The name as Windows keeps it, or nothing when it is no name of a drive's
// entry: a bare name, never a path, so it cannot reach out of the folder.
std::optional<std::wstring> entryName(const std::string& name) {
  auto wideName = wide(name);
  if (!wideName || isUnusableName(*wideName) || wideName->size() * sizeof(wchar_t) > 0xFFFE) return std::nullopt;
  return wideName;
}

}  // namespace

HostHandle openEntry(NativeHandle folder, const std::string& name, DWORD access, DWORD disposition, DWORD flags,
                     int& error, EntryShape shape) {
  auto wideName = entryName(name);
  if (!wideName) {
    error = ENOENT;
    return {};
  }
  UnicodeName objectName{static_cast<USHORT>(wideName->size() * sizeof(wchar_t)),
                         static_cast<USHORT>(wideName->size() * sizeof(wchar_t)), wideName->data()};
  // Case-insensitive as DOS is; the name is looked up in the folder held
  // open, and a link there is opened as itself, never followed.
  ObjectAttributes attributes{sizeof(ObjectAttributes), handleOf(folder), &objectName,
                              kObjCaseInsensitive,      nullptr,          nullptr};
  ULONG options = kSynchronousIo | kBackupIntent | kOpenReparsePoint;
  if (flags & FILE_FLAG_SEQUENTIAL_SCAN) options |= kSequentialOnly;
  if (shape == EntryShape::File) options |= kNonDirectoryFile;
  if (shape == EntryShape::Folder) options |= kDirectoryFile;
  const ULONG fileAttributes = disposition == CREATE_NEW ? FILE_ATTRIBUTE_NORMAL : 0;
  HANDLE opened = nullptr;
  IoStatus status{};
  const LONG result = NtCreateFile(&opened, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
                                   fileAttributes, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   disposition == CREATE_NEW ? kCreate : kOpen, options, nullptr, 0);
  if (result < 0) {
    error = errnoOfStatus(result);
    return {};
  }
  HostHandle entry(nativeOf(opened));
  if (disposition != CREATE_NEW) {
    // A link opened as itself carries the reparse attribute; one that was
    // followed all the same is no entry of this folder to use.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool itself =
        ::GetFileInformationByHandle(opened, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!itself) {
      const auto listed = listedAsReparsePoint(folder, objectName);
      if (!listed || *listed) {
        error = EACCES;
        return {};
      }
    }
  }
  error = 0;
  return entry;
}

bool renameInto(HANDLE entry, NativeHandle folder, const std::string& name, int& error) {
  const auto wideName = entryName(name);
  if (!wideName) {
    error = ENOENT;
    return false;
  }
  const std::size_t nameBytes = wideName->size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(RenameInformation) + nameBytes);
  auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = handleOf(folder);
  rename->FileNameLength = static_cast<ULONG>(nameBytes);
  std::copy(wideName->begin(), wideName->end(), rename->FileName);
  IoStatus status{};
  const LONG result =
      NtSetInformationFile(entry, &status, buffer.data(), static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  if (result < 0) {
    error = errnoOfStatus(result);
    return false;
  }
  error = 0;
  return true;
}

}  // namespace qv::win32
