// The few ANSI functions of the system that the libraries linked into every
// program call (the C++ library for its error text, the threads library for
// its events, semaphores, clock and debug output), and the C run-time's
// fopen, which takes a name in the ANSI code page (the C++ library's files
// and bzip2's open by it). Each is defined here
// under the name of its import, in UTF-8 over the system's wide function,
// so that no text goes through the ANSI code page and no program imports
// an ANSI function: the linker takes these definitions before it looks at
// the system's import libraries.
#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace {

// UTF-8 into UTF-16 in `out` (`size` units with the terminating null);
// false when it does not fit or is no UTF-8.
bool widen(const char* text, wchar_t* out, int size) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, size) > 0;
}

// The names of events and semaphores are the name space's, at most
// MAX_PATH long; the threads library passes none.
HANDLE WINAPI createEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  wchar_t wide[MAX_PATH];
  if (name && !widen(name, wide, MAX_PATH)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  return CreateEventW(attributes, manualReset, initialState, name ? wide : nullptr);
}

HANDLE WINAPI createSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name) {
  wchar_t wide[MAX_PATH];
  if (name && !widen(name, wide, MAX_PATH)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  return CreateSemaphoreW(attributes, initialCount, maximumCount, name ? wide : nullptr);
}

HMODULE WINAPI getModuleHandle(LPCSTR name) {
  wchar_t wide[MAX_PATH];
  if (name && !widen(name, wide, MAX_PATH)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return GetModuleHandleW(name ? wide : nullptr);
}

void WINAPI outputDebugString(LPCSTR text) {
  wchar_t wide[1024];
  if (text && widen(text, wide, sizeof wide / sizeof wide[0])) OutputDebugStringW(wide);
}

// The system's message in UTF-8: into the caller's buffer, or into one
// allocated with LocalAlloc where FORMAT_MESSAGE_ALLOCATE_BUFFER asks for
// it. Inserts would be narrow strings the wide function cannot take: only
// messages without them are formatted, as the C++ library asks for them.
DWORD WINAPI formatMessage(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer, DWORD size,
                           va_list* arguments) {
  if ((flags & FORMAT_MESSAGE_FROM_STRING) || (arguments && !(flags & FORMAT_MESSAGE_IGNORE_INSERTS))) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const DWORD wideFlags = (flags & ~FORMAT_MESSAGE_ARGUMENT_ARRAY) | FORMAT_MESSAGE_ALLOCATE_BUFFER;
  wchar_t* wide = nullptr;
  const DWORD units = FormatMessageW(wideFlags, source, id, language, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  if (units == 0) return 0;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  char* out = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    out = static_cast<char*>(LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(bytes) + 1));
    if (!out) {
      LocalFree(wide);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<char**>(buffer) = out;
  } else if (bytes <= 0 || static_cast<DWORD>(bytes) >= size) {
    LocalFree(wide);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), out, bytes, nullptr, nullptr);
  out[bytes] = '\0';
  LocalFree(wide);
  return static_cast<DWORD>(bytes);
}

// A file name in UTF-8, as every name of the programs is.
std::FILE* openFile(const char* name, const char* mode) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  wchar_t wideMode[16];
  if (units <= 0 || !widen(mode, wideMode, sizeof wideMode / sizeof wideMode[0])) {
    errno = EINVAL;
    return nullptr;
  }
  auto* wideName = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, sizeof(wchar_t) * static_cast<SIZE_T>(units)));
  if (!wideName) {
    errno = ENOMEM;
    return nullptr;
  }
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wideName, units);
  std::FILE* file = _wfopen(wideName, wideMode);
  HeapFree(GetProcessHeap(), 0, wideName);
  return file;
}

}  // namespace

// fopen itself, for the libraries that call it directly.
extern "C" std::FILE* qvOpenFile(const char* name, const char* mode) __asm__("fopen");
extern "C" std::FILE* qvOpenFile(const char* name, const char* mode) { return openFile(name, mode); }

// The import slots the libraries call through, each holding the function
// that stands in for the system's.
decltype(&createEvent) qvImportCreateEventA __asm__("__imp_CreateEventA") = &createEvent;
decltype(&createSemaphore) qvImportCreateSemaphoreA __asm__("__imp_CreateSemaphoreA") = &createSemaphore;
decltype(&getModuleHandle) qvImportGetModuleHandleA __asm__("__imp_GetModuleHandleA") = &getModuleHandle;
decltype(&outputDebugString) qvImportOutputDebugStringA __asm__("__imp_OutputDebugStringA") = &outputDebugString;
decltype(&formatMessage) qvImportFormatMessageA __asm__("__imp_FormatMessageA") = &formatMessage;
decltype(&qvOpenFile) qvImportFopen __asm__("__imp_fopen") = &qvOpenFile;
