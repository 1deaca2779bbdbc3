// The DOS screen as lines of text, as a person reads it in a log or a file:
// each row in UTF-8 without its trailing blanks, colours left out.
#pragma once

#include <string>
#include <vector>

#include "console/screen_model.h"

namespace qv {

// Rows 1 to 25; blank rows at the bottom are left off.
std::vector<std::string> screenLines(const ScreenModel& screen);

}  // namespace qv
