#include "console/size_notice.h"

#include <string_view>

namespace qv {

namespace {

// Breaks text at blanks into lines of at most `width` characters.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(start, end - start));
    while (word.size() > width) {  // a word longer than the window is cut
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::move(line)), line.clear();
    if (!line.empty()) line.push_back(' ');
    line += word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::vector<std::string> sizeNoticeLines(int columns, int lines) {
  // Never into the last column, so that no device wraps on its own.
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
  std::vector<std::string> notice =
      wrapWords("Please make this window at least 80 columns wide and 25 rows high.", width);
  for (std::string& line :
       wrapWords("(It is " + std::to_string(columns) + " x " + std::to_string(lines) + " now.)", width))
    notice.push_back(std::move(line));
  if (lines >= 0 && notice.size() > static_cast<std::size_t>(lines)) notice.resize(static_cast<std::size_t>(lines));
  return notice;
}

}  // namespace qv
