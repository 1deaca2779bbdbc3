#include "tools/sfx_failure.h"

#include <cstdarg>
#include <cstdio>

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
  showText(name, length, out, outSize, hostBackslash());
  return out;
}

}  // namespace qv::tools
