#include "app/standard_streams-posix.h"

#include <unistd.h>

namespace qv {

bool standardStreamsAreTerminals() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace qv
