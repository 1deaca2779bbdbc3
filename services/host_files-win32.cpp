#include "services/host_files-win32.h"

#include <cerrno>
#include <cwctype>
#include <vector>

namespace qv::win32 {

namespace {

// With the UTF-8 code page a lost character shows as an error; with any
// other as the default character used.
std::optional<std::string> narrowIn(UINT codePage, const std::wstring& text) {
  if (text.empty()) return std::string();
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL lost = FALSE;
  const int size = ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, utf8 ? nullptr : &lost);
  if (size <= 0 || lost) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
  return out;
}

bool isDeviceName(const std::wstring& name) {
  // The device is the part before the first dot, whatever follows it, and
  // blanks before the dot do not change it.
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" || base == L"CONOUT$")
    return true;
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) && base[3] >= L'1' &&
         base[3] <= L'9';
}

std::wstring parentOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool samePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

std::optional<std::wstring> wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const UINT codePage = ::GetACP();
  const int size =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size);
  // A code page that maps two characters to one would make two names one.
  const auto back = narrowIn(codePage, out);
  if (!back || *back != text) return std::nullopt;
  return out;
}

std::optional<std::string> narrow(const std::wstring& text) { return narrowIn(::GetACP(), text); }

std::wstring longPath(const std::filesystem::path& path) {
  std::wstring text = std::filesystem::absolute(path).lexically_normal().make_preferred().native();
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  // A folder's path ends without a separator, except a drive's root.
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  return L"\\\\?\\" + text;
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
  if (name.empty() || name == L"." || name == L"..") return true;
  for (wchar_t c : name)
    if (c < 32 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      return true;
  if (name.back() == L'.' || name.back() == L' ') return true;
  return isDeviceName(name);
}

std::optional<std::wstring> finalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    const DWORD size = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return std::nullopt;
    if (size < buffer.size()) {
      std::wstring path(buffer.data(), size);
      while (path.size() > 7 && path.back() == L'\\') path.pop_back();  // "\\?\C:\" keeps its own
      return path;
    }
    buffer.resize(size + 1);
  }
}

std::optional<std::wstring> entryPath(NativeHandle folder, const std::string& name) {
  const auto wideName = wide(name);
  if (!wideName || isUnusableName(*wideName)) return std::nullopt;
  auto path = finalPath(handleOf(folder));
  if (!path) return std::nullopt;
  if (path->back() != L'\\') *path += L'\\';
  return *path + *wideName;
}

bool liesIn(HANDLE entry, NativeHandle folder) {
  const auto entryFinal = finalPath(entry);
  const auto folderFinal = finalPath(handleOf(folder));
  if (!entryFinal || !folderFinal) return false;
  std::wstring parent = parentOf(*entryFinal);
  std::wstring expected = *folderFinal;
  while (!expected.empty() && expected.back() == L'\\') expected.pop_back();
  return samePath(parent, expected);
}

HostHandle openEntry(NativeHandle folder, const std::string& name, DWORD access, DWORD disposition, DWORD flags,
                     int& error) {
  const auto path = entryPath(folder, name);
  if (!path) {
    error = ENOENT;
    return {};
  }
  HostHandle entry(
      nativeOf(::CreateFileW(path->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!entry.valid()) {
    error = errnoOf(::GetLastError());
    return {};
  }
  // The folder may have been moved and something else put at its old path
  // since its path was read: what was opened must lie in the folder itself.
  if (!liesIn(handleOf(entry.get()), folder)) {
    // What was made there is taken back (made new, it is opened for deletion).
    if (disposition == CREATE_NEW) {
      FILE_DISPOSITION_INFO dropped{};
      dropped.DeleteFile = TRUE;
      ::SetFileInformationByHandle(handleOf(entry.get()), FileDispositionInfo, &dropped, sizeof dropped);
    }
    // Something is there, but not an entry of this folder to use.
    error = EACCES;
    return {};
  }
  error = 0;
  return entry;
}

}  // namespace qv::win32
