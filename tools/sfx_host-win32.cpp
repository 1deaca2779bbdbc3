// The stub on Windows. Files and folders below the destination are opened
// relative to their folder's handle (NtCreateFile with a root directory),
// the counterpart of openat, so that nothing is reached by a path that a
// junction or a symbolic link could redirect; a reparse point is opened as
// itself and refused. Names are UTF-8 inside the stub and UTF-16 for the
// system.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>

#include "host/windows_names.h"
#include "tools/sfx_failure.h"
#include "tools/sfx_host.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace {

HANDLE handleOf(HostFile f) { return reinterpret_cast<HANDLE>(f); }
HostFile fileOf(HANDLE h) { return reinterpret_cast<HostFile>(h); }

// The longest path the system takes, in UTF-16 units.
constexpr int kMaxPath = 32768;

bool widen(const char* utf8, wchar_t* out, int size) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, size) > 0) return true;
  SetLastError(ERROR_INVALID_NAME);
  return false;
}

void narrow(const wchar_t* wide, char* out, int size) {
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, nullptr, nullptr) <= 0 && size > 0) out[0] = '\0';
}

// Sets the last error from a status of the native calls; false unless it
// is a success.
bool succeeded(NTSTATUS status) {
  if (status >= 0) return true;
  SetLastError(RtlNtStatusToDosError(status));
  return false;
}

// `name` in the folder `dir` as the native calls take it.
struct RelativeName {
  UNICODE_STRING text;
  OBJECT_ATTRIBUTES object;
  wchar_t wide[kMaxPath];
  bool set(HANDLE dir, const char* name) {
    if (!widen(name, wide, kMaxPath)) return false;
    text.Buffer = wide;
    text.Length = static_cast<USHORT>(wcslen(wide) * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
    return true;
  }
};

// Opens `name` relative to the folder `dir`; never through a reparse point.
NTSTATUS openRelative(HANDLE dir, const char* name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
                      ULONG attributes, HANDLE* out) {
  static RelativeName relative;
  if (!relative.set(dir, name)) return static_cast<NTSTATUS>(0xC0000033L);  // STATUS_OBJECT_NAME_INVALID
  IO_STATUS_BLOCK io;
  return NtCreateFile(out, access | SYNCHRONIZE, &relative.object, &io, nullptr, attributes, share, disposition,
                      options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR c);
extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, void* apc, void* context, PIO_STATUS_BLOCK io,
                                     void* buffer, ULONG length, PLARGE_INTEGER offset, PULONG key);
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE dir, HANDLE event, void* apc, void* context, PIO_STATUS_BLOCK io,
                                               void* buffer, ULONG length, int infoClass, BOOLEAN single,
                                               PUNICODE_STRING name, BOOLEAN restart);
constexpr int kFileDirectoryInformation = 1;

// A handle of its own on the folder `dir`, to list it: a folder's handle
// keeps the first name it was asked to list and where its listing stopped.
bool openListing(HANDLE dir, HANDLE* listing) {
  static RelativeName none;
  none.set(dir, "");
  IO_STATUS_BLOCK io;
  return succeeded(NtCreateFile(listing, FILE_LIST_DIRECTORY | SYNCHRONIZE, &none.object, &io, nullptr, 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                                nullptr, 0));
}

// Whether the folder `dir` lists its entry `name` as a reparse point. wine
// opens a host symbolic link as its target, even when asked for the link
// itself, but lists it as a reparse point (attributes 0x410); Windows shows
// it on the handle as well.
bool listedAsReparsePoint(HANDLE dir, const char* name) {
  HANDLE listing = INVALID_HANDLE_VALUE;
  if (!openListing(dir, &listing)) return true;  // what cannot be asked is not taken on trust
  static RelativeName relative;
  bool link = true;
  if (relative.set(dir, name)) {
    alignas(8) static unsigned char entry[sizeof(FILE_DIRECTORY_INFORMATION) + kMaxPath * sizeof(wchar_t)];
    IO_STATUS_BLOCK io;
    if (NtQueryDirectoryFile(listing, nullptr, nullptr, nullptr, &io, entry, sizeof entry, kFileDirectoryInformation,
                             TRUE, &relative.text, TRUE) >= 0) {
      link = (reinterpret_cast<FILE_DIRECTORY_INFORMATION*>(entry)->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
  }
  CloseHandle(listing);
  return link;
}

constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS kEndOfFile = static_cast<NTSTATUS>(0xC0000011L);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr ULONG kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr ULONG kFileAccess = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES;

bool isReparsePoint(HANDLE h) {
  FILE_BASIC_INFO info{};
  return GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

LARGE_INTEGER fileTime(long long unixSeconds) {
  LARGE_INTEGER t;
  t.QuadPart = (unixSeconds + 11644473600LL) * 10000000LL;
  return t;
}

// The time packed, and the read-only attribute where the owner may not
// write (the DOS read-only bit of the entry).
bool setTimeAndAttributes(HANDLE h, const ZipEntry& e, bool file) {
  FILE_BASIC_INFO info{};
  info.LastWriteTime = fileTime(modificationTime(e));
  info.LastAccessTime = info.LastWriteTime;
  if (file) {
    bool readOnly = e.hasPermissions && (e.permissions & 0200) == 0;
    info.FileAttributes = readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  }
  return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != 0;
}

// A file being written is marked for deletion from its creation on, so the
// system removes it however the stub ends (on wine too, where a closed
// window ends the program without a word); the mark comes off only as the
// complete file is put in place.
bool markForDeletion(HANDLE h, bool deleted) {
  FILE_DISPOSITION_INFO gone{static_cast<BOOLEAN>(deleted ? TRUE : FALSE)};
  return SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
}
bool deleteByHandle(HANDLE h) { return markForDeletion(h, true); }

// The file being written that an ending removes, and the lock that makes
// its creation, its renaming and its release one step for the handler.
CRITICAL_SECTION pendingLock;
bool pendingLockReady = false;
HANDLE pending = INVALID_HANDLE_VALUE;

struct PendingScope {
  PendingScope() {
    if (pendingLockReady) EnterCriticalSection(&pendingLock);
  }
  ~PendingScope() {
    if (pendingLockReady) LeaveCriticalSection(&pendingLock);
  }
};

// Ctrl+C, Ctrl+Break, the window closed, logging off, shutting down.
BOOL WINAPI endedFromOutside(DWORD) {
  EnterCriticalSection(&pendingLock);
  if (pending != INVALID_HANDLE_VALUE) deleteByHandle(pending);
  // STATUS_CONTROL_C_EXIT, as the system ends a program that takes no
  // interest in Ctrl+C; the lock stays held so nothing more is written.
  ExitProcess(0xC000013AU);
  return TRUE;
}

unsigned long serial = 0;

void tempName(char* out, unsigned long size) {
  std::snprintf(out, size, ".qvsfx-%lu-%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()), ++serial);
}

void closeNew(NewFile& f) {
  if (f.file != kNoFile) CloseHandle(handleOf(f.file));
  f.file = kNoFile;
}

// Renames the open file `h` to `base` in `dir`, replacing a file there; a
// read-only file is replaced as on Linux, where its folder decides.
bool renameInto(HANDLE dir, HANDLE h, const char* base) {
  static wchar_t wide[kMaxPath];
  if (!widen(base, wide, kMaxPath)) return false;
  ULONG nameBytes = static_cast<ULONG>(wcslen(wide) * sizeof(wchar_t));
  static unsigned char buffer[sizeof(FILE_RENAME_INFORMATION) + kMaxPath * sizeof(wchar_t)];
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer);
  std::memset(info, 0, sizeof *info);
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = dir;
  info->FileNameLength = nameBytes;
  std::memcpy(info->FileName, wide, nameBytes);
  ULONG length = static_cast<ULONG>(sizeof(FILE_RENAME_INFORMATION) + nameBytes);
  IO_STATUS_BLOCK io;
  NTSTATUS status = NtSetInformationFile(h, &io, info, length, FileRenameInformation);
  if (status >= 0) return true;
  if (RtlNtStatusToDosError(status) != ERROR_ACCESS_DENIED) return succeeded(status);
  HANDLE old = INVALID_HANDLE_VALUE;
  if (openRelative(dir, base, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   FILE_OPEN, FILE_NON_DIRECTORY_FILE, 0, &old) < 0) {
    return succeeded(status);
  }
  FILE_BASIC_INFO was{};
  bool cleared = false;
  if (GetFileInformationByHandleEx(old, FileBasicInfo, &was, sizeof was) &&
      (was.FileAttributes & FILE_ATTRIBUTE_READONLY) && !(was.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_BASIC_INFO writable{};
    writable.FileAttributes = (was.FileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
    cleared = SetFileInformationByHandle(old, FileBasicInfo, &writable, sizeof writable) != 0;
  }
  NTSTATUS again = cleared ? NtSetInformationFile(h, &io, info, length, FileRenameInformation) : status;
  if (again < 0 && cleared) {
    FILE_BASIC_INFO back{};
    back.FileAttributes = was.FileAttributes;
    SetFileInformationByHandle(old, FileBasicInfo, &back, sizeof back);
  }
  CloseHandle(old);
  return succeeded(again);
}

char reservedReason[96];

}  // namespace

int lastError() { return static_cast<int>(GetLastError()); }

const char* reasonFor(int error) {
  static wchar_t wide[512];
  static char text[1024];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error), 0, wide, sizeof wide / sizeof wide[0], nullptr);
  if (n == 0) {
    std::snprintf(text, sizeof text, "system error %d", error);
    return text;
  }
  narrow(wide, text, sizeof text);
  // The system's sentence ends in a full stop and a line break; the
  // messages around it go on after it.
  unsigned long length = std::strlen(text);
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.')) {
    text[--length] = '\0';
  }
  return text;
}

int outOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

namespace {
char ownPath[kMaxPath * 3];
}

const char* ownProgramPath() {
  if (ownPath[0]) return ownPath;
  static wchar_t wide[kMaxPath];
  DWORD n = GetModuleFileNameW(nullptr, wide, kMaxPath);
  if (n == 0 || n >= kMaxPath) return ownPath;
  narrow(wide, ownPath, sizeof ownPath);
  return ownPath;
}

// Windows names a program's own file itself: no cause beyond the system's
// reason is known.
const char* whyOwnProgramCannotOpen(int) { return ""; }

void ownProgramName(const char* argv0, char* out, unsigned long size) {
  const char* path = ownProgramPath();
  if (!path[0]) path = argv0;
  if (!path || !*path) return;
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  }
  shownName(base, std::strlen(base), out, size);
}

bool isTerminal(int stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), &mode) != 0;
}

void eraseToLineEnd() {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(err, &info)) return;
  DWORD written = 0;
  DWORD count = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  FillConsoleOutputCharacterW(err, L' ', count, info.dwCursorPosition, &written);
  FillConsoleOutputAttribute(err, info.wAttributes, count, info.dwCursorPosition, &written);
}

double monotonicSeconds() { return static_cast<double>(GetTickCount64()) / 1000.0; }

void localTime(long long seconds, std::tm* out) {
  __time64_t t = seconds;
  if (_localtime64_s(out, &t) != 0) std::memset(out, 0, sizeof *out);
}

HostFile openForReading(const char* path) {
  static wchar_t wide[kMaxPath];
  if (!widen(path, wide, kMaxPath)) return kNoFile;
  HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoFile : fileOf(h);
}

bool sizeOf(HostFile file, std::uint64_t* size) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(handleOf(file), &s)) return false;
  *size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

// Read at an offset by the native call: ReadFile with an OVERLAPPED also
// posts a completion, a call to the system of its own for every read.
bool readAt(HostFile file, void* buffer, unsigned long length, std::uint64_t offset) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    ULONG chunk = length > (1u << 30) ? (1u << 30) : static_cast<ULONG>(length);
    IO_STATUS_BLOCK io{};
    NTSTATUS status = NtReadFile(handleOf(file), nullptr, nullptr, nullptr, &io, p, chunk, &at, nullptr);
    if (status == kEndOfFile || (status >= 0 && io.Information == 0)) {
      SetLastError(0);  // the end: no error to tell
      return false;
    }
    if (!succeeded(status)) return false;
    p += io.Information;
    length -= static_cast<unsigned long>(io.Information);
    offset += io.Information;
  }
  return true;
}

const char* refusedByHost(const char* part, unsigned length) {
  // Names are Unicode here: bytes that are not UTF-8 name no file.
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, part, static_cast<int>(length), nullptr, 0) <= 0) {
    return "the name is not UTF-8, as names on Windows must be";
  }
  switch (windowsNameProblem(part, length)) {
    case WindowsNameProblem::None: return nullptr;
    case WindowsNameProblem::Backslash: return "a backslash separates folders on Windows";
    case WindowsNameProblem::Colon: return "a colon names a drive or a data stream on Windows";
    case WindowsNameProblem::Character: return "the name holds a character Windows does not allow";
    case WindowsNameProblem::TrailingDotOrBlank: return "Windows drops a dot or a blank at the end of a name";
    case WindowsNameProblem::Device: break;
  }
  char shown[32];
  std::snprintf(reservedReason, sizeof reservedReason, "%s is the name of a device on Windows",
                shownName(part, windowsDeviceLength(part, length), shown, sizeof shown));
  return reservedReason;
}

// Two names are one on Windows when their UTF-16 units upcase alike, by
// the table the system keeps (so Ä.TXT and ä.txt, not ı and I).
unsigned long foldLetterCase(const char* text, unsigned long length, char* out) {
  static wchar_t wide[kMaxPath];
  bool ascii = true;
  for (unsigned long i = 0; i < length; ++i) ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
  int units = ascii || length >= kMaxPath
                  ? 0
                  : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), wide, kMaxPath);
  if (units <= 0) {
    // Bytes that are no UTF-8 name no file here: A to Z as DOS has them.
    for (unsigned long i = 0; i < length; ++i) {
      char c = text[i];
      out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[length] = '\0';
    return length;
  }
  for (int i = 0; i < units; ++i) wide[i] = RtlUpcaseUnicodeChar(wide[i]);
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, static_cast<int>(2 * length), nullptr, nullptr);
  out[n > 0 ? n : 0] = '\0';
  return n > 0 ? static_cast<unsigned long>(n) : 0;
}

bool makeFolder(const char* path) {
  static wchar_t wide[kMaxPath];
  if (!widen(path, wide, kMaxPath)) return false;
  return CreateDirectoryW(wide, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

HostFile openDestination(const char* path) {
  static wchar_t wide[kMaxPath];
  if (!widen(path, wide, kMaxPath)) return kNoFile;
  // The destination is the user's choice and may be reached through a
  // link; below it, nothing is.
  HANDLE h = CreateFileW(wide, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoFile;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    SetLastError(ERROR_DIRECTORY);
    return kNoFile;
  }
  return fileOf(h);
}

// The folder is held without delete sharing, so it cannot be renamed or
// replaced by a link while the stub writes in it.
FolderOutcome openSubfolder(HostFile parent, const char* name, bool create, HostFile* folder) {
  HANDLE h = INVALID_HANDLE_VALUE;
  const ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const ULONG options = FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT;
  NTSTATUS status = openRelative(handleOf(parent), name, kFolderAccess, share, FILE_OPEN, options, 0, &h);
  if (status == kNameNotFound && create) {
    status =
        openRelative(handleOf(parent), name, kFolderAccess, share, FILE_CREATE, options, FILE_ATTRIBUTE_NORMAL, &h);
    if (status == kNameCollision) {
      status = openRelative(handleOf(parent), name, kFolderAccess, share, FILE_OPEN, options, 0, &h);
    } else if (!succeeded(status)) {
      return FolderOutcome::CannotMake;
    }
  }
  if (!succeeded(status)) {
    // A link to a file is no folder either: name it as the link it is.
    int error = lastError();
    HANDLE any = INVALID_HANDLE_VALUE;
    if (openRelative(handleOf(parent), name, FILE_READ_ATTRIBUTES, share | FILE_SHARE_DELETE, FILE_OPEN,
                     FILE_OPEN_FOR_BACKUP_INTENT, 0, &any) >= 0) {
      bool link = isReparsePoint(any) || listedAsReparsePoint(handleOf(parent), name);
      CloseHandle(any);
      if (link) return FolderOutcome::Link;
    }
    SetLastError(static_cast<DWORD>(error));
    return FolderOutcome::CannotOpen;
  }
  if (isReparsePoint(h) || listedAsReparsePoint(handleOf(parent), name)) {
    CloseHandle(h);
    return FolderOutcome::Link;
  }
  *folder = fileOf(h);
  return FolderOutcome::Opened;
}

namespace {

bool createFile(HostFile dir, const char* name, NewFile& f, bool* exists) {
  PendingScope scope;
  HANDLE h = INVALID_HANDLE_VALUE;
  NTSTATUS status = openRelative(handleOf(dir), name, kFileAccess, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE,
                                 FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL, &h);
  if (exists) *exists = status == kNameCollision;
  if (!succeeded(status)) return false;
  if (!deleteByHandle(h)) {
    DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return false;
  }
  f.file = fileOf(h);
  pending = h;
  return true;
}

}  // namespace

bool createNamed(HostFile dir, const char* name, const ZipEntry&, NewFile& f, bool* exists) {
  if (!createFile(dir, name, f, exists)) return false;
  f.named = true;
  return true;
}

bool createBeside(HostFile dir, NewFile& f, bool* unnamed) {
  // Windows has no file without a name.
  *unnamed = false;
  tempName(f.temp, sizeof f.temp);
  return createFile(dir, f.temp, f, nullptr);
}

bool writeAll(HostFile file, const unsigned char* data, unsigned long length) {
  while (length > 0) {
    DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
    DWORD n = 0;
    if (!WriteFile(handleOf(file), data, chunk, &n, nullptr)) return false;
    data += n;
    length -= n;
  }
  return true;
}

PlaceOutcome placeFile(HostFile dir, NewFile& f, const char* base, const ZipEntry& e) {
  HANDLE h = handleOf(f.file);
  if (f.named) {
    PendingScope scope;
    bool ok = setTimeAndAttributes(h, e, true) && markForDeletion(h, false);
    DWORD error = GetLastError();
    pending = INVALID_HANDLE_VALUE;
    closeNew(f);
    SetLastError(error);
    return ok ? PlaceOutcome::Placed : PlaceOutcome::CannotWrite;
  }
  {
    PendingScope scope;
    if (!markForDeletion(h, false) || !renameInto(handleOf(dir), h, base)) {
      DWORD error = GetLastError();
      deleteByHandle(h);
      pending = INVALID_HANDLE_VALUE;
      closeNew(f);
      SetLastError(error);
      return PlaceOutcome::CannotPlace;
    }
    pending = INVALID_HANDLE_VALUE;
  }
  // In place and complete: the time and the attribute, and the close.
  bool ok = setTimeAndAttributes(h, e, true);
  DWORD error = GetLastError();
  f.file = kNoFile;
  if (!CloseHandle(h) && ok) return PlaceOutcome::CannotWrite;
  SetLastError(error);
  return ok ? PlaceOutcome::Placed : PlaceOutcome::CannotWrite;
}

void discardFile(HostFile, NewFile& f, const char*) {
  PendingScope scope;
  if (f.file != kNoFile) deleteByHandle(handleOf(f.file));
  pending = INVALID_HANDLE_VALUE;
  closeNew(f);
}

// Making a symbolic link takes a privilege most users lack; a distribution
// holds no links.
bool hostMakesLinks() { return false; }

Backslash hostBackslash() { return Backslash::AsItself; }

namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);

// What a listed name is, by its attributes: a reparse point (a symbolic
// link, a junction, a mount point) is a link whatever it leads to; a device
// is neither file nor folder.
NameKind kindOf(ULONG attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NameKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NameKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return NameKind::Other;
  return NameKind::File;
}

}  // namespace

bool listFolder(HostFile dir, void (*each)(void* context, const char* name, NameKind kind), void* context) {
  HANDLE listing = INVALID_HANDLE_VALUE;
  if (!openListing(handleOf(dir), &listing)) return false;
  alignas(8) static unsigned char entries[65536];
  static char name[kMaxPath * 3];
  bool ok = true;
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io;
    NTSTATUS status = NtQueryDirectoryFile(listing, nullptr, nullptr, nullptr, &io, entries, sizeof entries,
                                           kFileDirectoryInformation, FALSE, nullptr, restart);
    if (status == kNoMoreFiles) break;
    if (!succeeded(status)) {
      ok = false;
      break;
    }
    for (ULONG at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(entries + at);
      int units = static_cast<int>(e->FileNameLength / sizeof(wchar_t));
      bool dots = (units == 1 || units == 2) && e->FileName[0] == L'.' && e->FileName[units - 1] == L'.';
      // A name that is no UTF-16 (a lone surrogate) is no name an archive
      // can spell: it is left out.
      int n = dots ? 0
                   : WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, e->FileName, units, name,
                                         static_cast<int>(sizeof name) - 1, nullptr, nullptr);
      if (n > 0) {
        name[n] = '\0';
        each(context, name, kindOf(e->FileAttributes));
      }
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
  CloseHandle(listing);
  return ok;
}

// A link's target is not read here: the stub makes no links, and the plan
// takes a link whose target it is not told as leading out.
bool linkTargetAt(HostFile, const char*, char*, unsigned long) { return false; }

LinkOutcome makeLink(HostFile, const char*, const char*) { return LinkOutcome::Unsupported; }

bool finishFolder(HostFile folder, const ZipEntry& e) { return setTimeAndAttributes(handleOf(folder), e, false); }

void prepareForWriting() {
  // The C run-time takes any character device (the console, NUL) for a
  // terminal and leaves it unbuffered, so that each piece printed is a call
  // of its own; the listener flushes the lines as they are due.
  static char lines[16384];
  std::setvbuf(stdout, lines, _IOFBF, sizeof lines);
  InitializeCriticalSection(&pendingLock);
  pendingLockReady = true;
  SetConsoleCtrlHandler(endedFromOutside, TRUE);
}

}  // namespace qv::tools
