#include "console/replay_console.h"

#include "console/screen_lines.h"

namespace qv {

void ReplayConsole::printScreen(std::string_view title) {
  std::fprintf(out_, "---- %.*s ----\n", static_cast<int>(title.size()), title.data());
  for (const std::string& line : screenLines(screen())) std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace qv
