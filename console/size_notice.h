// What a window too small for the DOS screen shows instead of it: a request
// for a larger window, broken into lines that fit the window.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The lines of the notice for a window of `columns` x `lines`, none longer
// than columns - 1 (so that no device wraps on its own) and no more than
// `lines` of them.
std::vector<std::string> sizeNoticeLines(int columns, int lines);

}  // namespace qv
