// Whether the program has a terminal to draw on and read keys from.
#pragma once

namespace qv {

// True when standard input and standard output are both terminals.
bool standardStreamsAreTerminals();

}  // namespace qv
