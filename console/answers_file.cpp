#include "console/answers_file.h"

#include <algorithm>
#include <cstdio>

#include "console/key_names.h"
#include "console/screen_lines.h"
#include "console/shown_quote.h"

namespace qv {

namespace {

constexpr std::size_t kShownLength = 60;  // bytes of a bad line in its message
// Bad lines told before the reading gives up on a file that is no answers
// file at all.
constexpr std::size_t kMaxProblems = 50;
// What to do about a file that is no answers file.
constexpr const char* kWhatToDo = "name a file that qv-install --record wrote";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

TextBounds answersBounds() { return {kMaxAnswersLine, kMaxAnswersFile, "an answers file"}; }

AnswersReader::AnswersReader(TextBounds bounds)
    : text_(std::move(bounds), [this](const TextLine& line) { return this->line(line); }) {}

bool AnswersReader::problem(int line, std::string message) {
  if (answers_.problems.size() == kMaxProblems) {
    answers_.problems.push_back({line, "more than " + std::to_string(kMaxProblems) +
                                           " lines that are not answers, more than an answers file has: " + kWhatToDo});
    return false;
  }
  answers_.problems.push_back({line, std::move(message)});
  return true;
}

bool AnswersReader::line(const TextLine& line) {
  if (line.broken != std::string_view::npos)
    return problem(line.number,
                   "the line holds " + brokenText(line, text_.encoding()) + ": save the answers file as UTF-8 text");
  const std::string_view content = trimmed(line.text);
  if (content.empty() || content.front() == '#') return true;
  if (content.size() > 3 && (content[0] | 0x20) == 'k' && (content[1] | 0x20) == 'e' && (content[2] | 0x20) == 'y' &&
      isBlank(content[3])) {
    const std::string_view name = trimmed(content.substr(4));
    if (std::optional<std::string> key = keyNamed(name)) {
      answers_.keys.push_back({std::move(*key), line.number});
      return true;
    }
    return problem(line.number, "unknown key name \"" + shown(name, kShownLength) +
                                    "\": name a key as qv-install --record does (Enter, Escape, F1, Y ...)");
  }
  return problem(line.number, "not an answer: \"" + shown(content, kShownLength) +
                                  "\": write \"key NAME\", a comment starting with #, or an empty line");
}

Answers AnswersReader::answers() {
  if (const std::optional<TextBound>& bound = text_.bound()) {
    answers_.problems.push_back({bound->line, boundText(*bound, text_.bounds()) + ": " + kWhatToDo});
  }
  answers_.lines = text_.lines();
  return std::move(answers_);
}

Answers parseAnswers(std::string_view text, TextBounds bounds) {
  AnswersReader reader(std::move(bounds));
  reader.text().take(text);
  reader.text().finish();
  return reader.answers();
}

Answers readAnswers(std::istream& in) {
  AnswersReader reader;
  char block[64 * 1024];
  while (in) {
    in.read(block, sizeof block);
    if (in.gcount() <= 0 || !reader.text().take(std::string_view(block, static_cast<std::size_t>(in.gcount())))) break;
  }
  reader.text().finish();
  return reader.answers();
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
