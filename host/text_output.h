// Text for the user on standard output and standard error. The programs
// hold their text in UTF-8; a terminal, a pipe or a file gets those bytes,
// a Windows console gets UTF-16, the only form it shows every character in
// whatever its code page. text_output-<platform>.cpp implements it.
//
// Plain functions only: the self-extracting stub, which links without the
// C++ library, writes through it too.
#pragma once

namespace qv::host {

// Writes `length` bytes of UTF-8 to standard output (`stream` 1) or
// standard error (2), after what the C library's stream holds already.
// What goes to standard output may wait, as the C library's buffer does,
// until flushText, a write to standard error or the program's end.
void writeText(int stream, const char* text, unsigned long length);

// Writes out what waits for standard output (1) or error (2).
void flushText(int stream);

}  // namespace qv::host
