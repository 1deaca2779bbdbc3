#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/text_output.h"

namespace qv::host {

namespace {

// A console shows UTF-16. The text goes in pieces that end between two
// characters, never inside the bytes of one.
void writeConsole(HANDLE console, const char* text, unsigned long length) {
  constexpr unsigned long kPiece = 2048;
  wchar_t wide[kPiece];
  while (length > 0) {
    unsigned long piece = length < kPiece ? length : kPiece;
    while (piece < length && piece > 0 && (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80) --piece;
    if (piece == 0) piece = length < kPiece ? length : kPiece;
    const int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), wide, kPiece);
    DWORD written = 0;
    if (count > 0) WriteConsoleW(console, wide, static_cast<DWORD>(count), &written, nullptr);
    text += piece;
    length -= piece;
  }
}

// Standard output's text for a console, held back as the C library holds
// it for a file: a console call a line would make a long listing slow.
char held[8192];
unsigned long heldLength = 0;
bool writtenAtEnd = false;

void writeHeld() {
  if (heldLength > 0) writeConsole(GetStdHandle(STD_OUTPUT_HANDLE), held, heldLength);
  heldLength = 0;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void writeText(int stream, const char* text, unsigned long length) {
  std::FILE* file = stream == 2 ? stderr : stdout;
  const HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  // What waits for standard output comes before anything on standard error.
  if (stream == 2) writeHeld();
  if (!isConsole(handle)) {
    // A pipe or a file: UTF-8, as the program holds it.
    std::fwrite(text, 1, length, file);
    return;
  }
  std::fflush(file);
  if (stream == 2) {
    writeConsole(handle, text, length);
    return;
  }
  if (!writtenAtEnd) writtenAtEnd = std::atexit(writeHeld) == 0;
  if (heldLength + length > sizeof held) writeHeld();
  if (length > sizeof held) {
    writeConsole(handle, text, length);
    return;
  }
  std::memcpy(held + heldLength, text, length);
  heldLength += length;
}

void flushText(int stream) {
  if (stream == 1) writeHeld();
  std::fflush(stream == 2 ? stderr : stdout);
}

}  // namespace qv::host
