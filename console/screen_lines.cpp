#include "console/screen_lines.h"

#include "console/cp437.h"

namespace qv {

std::vector<std::string> screenLines(const ScreenModel& screen) {
  std::vector<std::string> lines;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    int last = ScreenModel::kCols;
    while (last > 0 && cp437::displayText(screen.cell(row, last).ch, true) == " ") --last;
    std::string line;
    for (int col = 1; col <= last; ++col) line += cp437::displayText(screen.cell(row, col).ch, true);
    lines.push_back(std::move(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace qv
