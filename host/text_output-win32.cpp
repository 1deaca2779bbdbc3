#include <windows.h>

#include <cstdio>

#include "host/text_output.h"

namespace qv::host {

void writeText(int stream, const char* text, unsigned long length) {
  std::FILE* file = stream == 2 ? stderr : stdout;
  const HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    // A pipe or a file: UTF-8, as the program holds it.
    std::fwrite(text, 1, length, file);
    return;
  }
  std::fflush(file);
  // A console shows UTF-16. The text goes in pieces that end between two
  // characters, never inside the bytes of one.
  constexpr unsigned long kPiece = 2048;
  wchar_t wide[kPiece];
  while (length > 0) {
    unsigned long piece = length < kPiece ? length : kPiece;
    while (piece < length && piece > 0 && (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80) --piece;
    if (piece == 0) piece = length < kPiece ? length : kPiece;
    const int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), wide, kPiece);
    DWORD written = 0;
    if (count > 0) WriteConsoleW(handle, wide, static_cast<DWORD>(count), &written, nullptr);
    text += piece;
    length -= piece;
  }
}

}  // namespace qv::host
