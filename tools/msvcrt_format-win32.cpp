// The stub's formatted text on Windows, from msvcrt's own printf. mingw-w64
// gives C++ programs a printf of its own (__mingw_vsnprintf and its 20 KB of
// number formatting); defined here under its names, over the one in
// msvcrt.dll, it never comes into the stub. msvcrt reads every conversion
// the stub writes with (%s, %d, %u, %lu, %llu since Vista, %.1f, widths);
// not C99's %z, %hh, %j or %t.
#include <cstdarg>
#include <cstdio>

extern "C" {

int __mingw_vsnprintf(char* out, size_t size, const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  // msvcrt's leaves text that fills the buffer unterminated and gives -1
  // for text that does not fit; C99's cuts it short, terminated, and gives
  // the length the whole would have had.
  int length = _vsnprintf(out, size, format, arguments);
  if (length < 0 || static_cast<size_t>(length) >= size) {
    if (size > 0) out[size - 1] = '\0';
    if (length < 0) length = _vscprintf(format, again);
  }
  va_end(again);
  return length;
}

int __mingw_snprintf(char* out, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = __mingw_vsnprintf(out, size, format, arguments);
  va_end(arguments);
  return length;
}

}  // extern "C"
