#include "tools/sfx_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/shown_text.h"
#include "tools/sfx_host.h"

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
  if (showText(name, length, out, outSize, hostBackslash()) == length || outSize < 4) return out;
  // Too long for `out`: cut short where "..." still fits after it.
  showText(name, length, out, outSize - 3, hostBackslash());
  std::strcat(out, "...");
  return out;
}

}  // namespace qv::tools
