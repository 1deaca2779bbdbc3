#include <cstdio>

#include "host/text_output.h"

namespace qv::host {

// The C library's stream keeps the order of everything written to it.
void writeText(int stream, const char* text, unsigned long length) {
  std::fwrite(text, 1, length, stream == 2 ? stderr : stdout);
}

void flushText(int stream) { std::fflush(stream == 2 ? stderr : stdout); }

}  // namespace qv::host
