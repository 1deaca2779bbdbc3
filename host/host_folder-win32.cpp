#include <windows.h>

#include <cerrno>
#include <vector>

#include "host/host_files-win32.h"
#include "host/host_folder.h"

namespace qv::host {
namespace {

using win32::handleOf;

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

EntryKind kindOfAttributes(DWORD attributes) {
  // A reparse point (junction, symbolic link, or a file a service keeps
  // elsewhere) is not followed: it is no file or folder of the drive.
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return EntryKind::Other;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  return EntryKind::File;
}

std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info;
}

// The handle when it is a folder's.
HostHandle checkedFolder(HostHandle folder) {
  if (!folder.valid()) return {};
  const auto info = informationOf(handleOf(folder.get()));
  if (!info || !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return folder;
}

// Reads the entries of an open folder from its start through the handle
// itself, so that the folder read is the one held open.
std::optional<std::vector<Entry>> readFolder(HANDLE folder) {
  std::vector<Entry> entries;
  alignas(8) static thread_local unsigned char buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
      if (::GetLastError() == ERROR_NO_MORE_FILES) return entries;
      return std::nullopt;
    }
    kind = FileFullDirectoryInfo;
    for (std::size_t offset = 0;;) {
      const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + offset);
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      // Names Windows keeps for itself, and names with no UTF-8 form (an
      // unpaired surrogate), are no entries of a DOS drive.
      if (!win32::isUnusableName(name))
        if (const auto narrowName = win32::narrow(name))
          entries.push_back({*narrowName, kindOfAttributes(info->FileAttributes)});
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
  }
}

}  // namespace

bool isReadableFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  HostHandle opened = openFolder(folder);
  return opened.valid() && readFolder(handleOf(opened.get())).has_value();
}

HostHandle openFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  // The drive's own folder is the one its setting names, links and all.
  return checkedFolder(HostHandle(win32::nativeOf(::CreateFileW(
      win32::longPath(folder).c_str(), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))));
}

HostHandle openSubfolder(NativeHandle folder, const std::string& name) {
  int error = 0;
  HostHandle sub = win32::openEntry(folder, name, kFolderAccess, OPEN_EXISTING, 0, error, win32::EntryShape::Folder);
  if (!sub.valid()) return {};
  const auto info = informationOf(handleOf(sub.get()));
  if (!info || kindOfAttributes(info->dwFileAttributes) != EntryKind::Folder) return {};
  return sub;
}

std::optional<std::vector<Entry>> listFolder(const std::filesystem::path& folder) {
  HostHandle opened = openFolder(folder);
  if (!opened.valid()) return std::nullopt;
  return readFolder(handleOf(opened.get()));
}

std::optional<std::vector<Entry>> listFolder(NativeHandle folder) { return readFolder(handleOf(folder)); }

std::optional<EntryStatus> entryStatus(NativeHandle folder, const std::string& name, bool* missing) {
  if (missing) *missing = false;
  const auto wideName = win32::wide(name);
  // A name Windows will not keep is neither there nor free to be made.
  if (!wideName || win32::isUnusableName(*wideName)) return std::nullopt;
  int error = 0;
  HostHandle entry = win32::openEntry(folder, name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0, error);
  if (!entry.valid()) {
    if (missing) *missing = error == ENOENT;
    return std::nullopt;
  }
  const auto info = informationOf(handleOf(entry.get()));
  if (!info) return std::nullopt;
  // A file time counts 100 nanoseconds from 1601.
  const std::int64_t ticks = static_cast<std::int64_t>((std::uint64_t{info->ftLastWriteTime.dwHighDateTime} << 32) |
                                                       info->ftLastWriteTime.dwLowDateTime);
  constexpr std::int64_t kTicksTo1970 = 116444736000000000;
  return EntryStatus{kindOfAttributes(info->dwFileAttributes),
                     !(info->dwFileAttributes & FILE_ATTRIBUTE_READONLY),
                     info->dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info->nFileIndexHigh) << 32) | info->nFileIndexLow,
                     (std::uint64_t{info->nFileSizeHigh} << 32) | info->nFileSizeLow,
                     (ticks - kTicksTo1970) * 100};
}

// Windows runs any file it can read that is a program; the extension
// (.COM, .EXE, .BAT) already said it is one.
bool canExecute(NativeHandle folder, const std::string& name) {
  const auto status = entryStatus(folder, name);
  return status && status->kind == EntryKind::File;
}

bool canExecute(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::longPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && kindOfAttributes(attributes) == EntryKind::File;
}

bool removeFile(NativeHandle folder, const std::string& name) {
  int error = 0;
  HostHandle entry =
      win32::openEntry(folder, name, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0, error, win32::EntryShape::File);
  if (!entry.valid()) return false;
  const auto info = informationOf(handleOf(entry.get()));
  // Only a file; a read-only one is refused, as DOS refuses it.
  if (!info || kindOfAttributes(info->dwFileAttributes) != EntryKind::File ||
      (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY))
    return false;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handleOf(entry.get()), FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

bool makeFolder(NativeHandle folder, const std::string& name) {
  int error = 0;
  return win32::openEntry(folder, name, FILE_READ_ATTRIBUTES, CREATE_NEW, 0, error, win32::EntryShape::Folder).valid();
}

std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder) {
  std::wstring path = win32::longPath(folder);
  if (path.back() != L'\\') path += L'\\';
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

}  // namespace qv::host
