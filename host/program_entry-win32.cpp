// Windows hands a program its command line in UTF-16; the ANSI form that
// main would get loses every character outside the ANSI code page. The
// programs are linked with -municode, so the C run-time starts them here.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "host/program_entry.h"
#include "host/text_output.h"

namespace {

// The argument in UTF-8, in memory that lives as long as the program; null
// when it holds an unpaired surrogate, which no UTF-8 can carry.
char* utf8Copy(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return nullptr;
  auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size)));
  if (text) WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text, size, nullptr, nullptr);
  return text;
}

// The first unpaired surrogate of a text, for the message that names it.
unsigned loneSurrogate(const wchar_t* text) {
  for (const wchar_t* c = text; *c; ++c) {
    if (*c >= 0xD800 && *c <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
      ++c;
    } else if (*c >= 0xD800 && *c <= 0xDFFF) {
      return *c;
    }
  }
  return 0;
}

// "qv-install" of "C:\tools\qv-install.exe", for the message.
void programName(const wchar_t* path, char* out, int size) {
  const wchar_t* base = path ? path : L"";
  for (const wchar_t* c = base; *c; ++c)
    if (*c == L'\\' || *c == L'/' || *c == L':') base = c + 1;
  // Unpaired surrogates become U+FFFD here: this is only shown.
  const int n = WideCharToMultiByte(CP_UTF8, 0, base, -1, out, size, nullptr, nullptr);
  if (n <= 0) std::snprintf(out, static_cast<std::size_t>(size), "program");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  auto** utf8 = static_cast<char**>(HeapAlloc(GetProcessHeap(), 0, sizeof(char*) * (static_cast<SIZE_T>(argc) + 1)));
  if (!utf8) return 2;
  for (int i = 0; i < argc; ++i) {
    utf8[i] = utf8Copy(argv[i]);
    if (utf8[i]) continue;
    char name[512];
    char message[768];
    programName(argc > 0 ? argv[0] : nullptr, name, sizeof name);
    const unsigned surrogate = loneSurrogate(argv[i]);
    const int length =
        surrogate ? std::snprintf(message, sizeof message,
                                  "%s: argument %d holds an unpaired surrogate (U+%04X), which is no character: "
                                  "give it as Windows shows it\n",
                                  name, i, surrogate)
                  : std::snprintf(message, sizeof message, "%s: argument %d cannot be read\n", name, i);
    qv::host::writeText(2, message, length > 0 ? static_cast<unsigned long>(length) : 0);
    return 2;
  }
  utf8[argc] = nullptr;
  return qv::programMain(argc, utf8);
}
