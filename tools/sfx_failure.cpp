#include "tools/sfx_failure.h"

#include <cstdarg>
#include <cstdio>

namespace qv::tools {

void fail(Failure& f, FailureKind kind, const char* format, ...) {
  if (f.kind != FailureKind::None) return;
  f.kind = kind;
  va_list args;
  va_start(args, format);
  std::vsnprintf(f.message, sizeof f.message, format, args);
  va_end(args);
}

char* shownName(const char* name, unsigned long length, char* out, unsigned long outSize) {
  static const char kHex[] = "0123456789abcdef";
  unsigned long at = 0;
  for (unsigned long i = 0; i < length && at + 5 < outSize; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The C0 and C1 controls and DEL; a C1 control is also a byte of some
    // UTF-8 letters, which then show escaped too.
    bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
    if (control || c == '\\') {
      out[at++] = '\\';
      if (c == '\\') {
        out[at++] = '\\';
        continue;
      }
      out[at++] = 'x';
      out[at++] = kHex[c >> 4];
      out[at++] = kHex[c & 15];
    } else {
      out[at++] = static_cast<char>(c);
    }
  }
  out[at] = '\0';
  return out;
}

}  // namespace qv::tools
