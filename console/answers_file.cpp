#include "console/answers_file.h"

#include <cstdio>

#include "console/key_names.h"
#include "console/screen_lines.h"
#include "console/shown_text.h"

namespace qv {

namespace {

constexpr std::size_t kShownLength = 60;  // bytes of a bad line in its message

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A line as it may be shown on a terminal, cut short when long: at the
// start of a character, never inside one.
std::string shown(std::string_view s) {
  std::size_t cut = s.size();
  if (cut > kShownLength) {
    cut = kShownLength;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80; ++back) --cut;
  }
  char out[kShownLength * 4 + 1];
  showText(s.data(), cut, out, sizeof out);
  return cut < s.size() ? std::string(out) + "..." : std::string(out);
}

}  // namespace

Answers parseAnswers(std::string_view text) {
  Answers answers;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    if (content.size() > 3 && (content[0] | 0x20) == 'k' && (content[1] | 0x20) == 'e' && (content[2] | 0x20) == 'y' &&
        isBlank(content[3])) {
      const std::string_view name = trimmed(content.substr(4));
      if (std::optional<std::string> key = keyNamed(name)) {
        answers.keys.push_back({std::move(*key), number});
      } else {
        answers.problems.push_back({number, "unknown key name \"" + shown(name) + "\""});
      }
      continue;
    }
    answers.problems.push_back({number, "not an answer: \"" + shown(content) +
                                            "\" (a line is \"key NAME\", a comment starting with #, or empty)"});
  }
  answers.lines = number;
  return answers;
}

std::string answersHeader() {
  return "# Answers of a qv-install run, written by qv-install --record.\n"
         "# Run the same installation again with: qv-install --replay FILE\n"
         "#\n"
         "# Each key is a line \"key NAME\". A character stands for itself (key Y,\n"
         "# key \\); the other keys are Enter, Escape, Space, Backspace, Tab, F1 to\n"
         "# F12, Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete and\n"
         "# Ctrl+A to Ctrl+Z. F12 puts the next disk into the removable drive,\n"
         "# Shift+F12 chooses the removable drive F12 acts on.\n"
         "# Lines starting with # are comments: the screen each answer was given\n"
         "# to is shown above it, for reading; a replay does not compare it.\n";
}

std::string screenComment(const ScreenModel& screen) {
  std::string out = "#\n# ---- screen ----\n";
  int row = 0;
  for (const std::string& line : screenLines(screen)) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", ++row);
    out += "# " + std::string(number) + line + "\n";
  }
  return out;
}

std::string keyLine(std::string_view key) { return "key " + keyName(key) + "\n"; }

}  // namespace qv
