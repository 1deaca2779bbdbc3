// The parts of an entry's name between slashes, as the stub takes them:
// empty parts and "." are left out. Uses only the C library, for the stub.
#pragma once

#include <cstring>

#include "tools/sfx_host.h"

namespace qv::tools {

// The longest name a host path holds, less room for the temporary names.
constexpr unsigned kMaxName = 4096 - 64;

// Calls `each(part, length)` for every part of a name between slashes,
// empty ones and "." left out, while it returns true; false if it stopped.
template <typename Each>
bool forEachPart(const char* name, Each each) {
  for (const char* p = name; *p;) {
    const char* end = std::strchr(p, '/');
    unsigned length = end ? static_cast<unsigned>(end - p) : static_cast<unsigned>(std::strlen(p));
    if (length > 0 && !(length == 1 && p[0] == '.') && !each(p, length)) return false;
    p += length;
    if (*p == '/') ++p;
  }
  return true;
}

// The name as it is written: its parts joined by one slash each, with its
// letters folded as the host takes names for one when `folded` (the key two
// names are compared by, up to twice as long). Written into `out`, which
// holds that and one byte; false when nothing is left.
inline bool joinParts(const char* name, char* out, bool folded) {
  unsigned long at = 0;
  forEachPart(name, [&](const char* part, unsigned length) {
    if (at > 0) out[at++] = '/';
    if (folded) {
      at += foldLetterCase(part, length, out + at);
    } else {
      std::memcpy(out + at, part, length);
      at += length;
    }
    return true;
  });
  out[at] = '\0';
  return at > 0;
}

}  // namespace qv::tools
