#include "console/answers_file.h"

#include <algorithm>
#include <cstdio>

#include "console/key_names.h"
#include "console/screen_lines.h"
#include "console/shown_text.h"

namespace qv {

namespace {

constexpr std::size_t kShownLength = 60;  // bytes of a bad line in its message
// Bad lines told before the reading gives up on a file that is no answers
// file at all.
constexpr std::size_t kMaxProblems = 50;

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

namespace {

// Reads an answers file line by line as its bytes come, within the bounds.
class AnswersReader {
 public:
  // Takes the next bytes of the file; false once the reading has ended on a
  // bound.
  bool take(std::string_view bytes) {
    if (stopped_) return false;
    if (start_) {
      // A byte-order mark some editors write at the start of a UTF-8 file.
      if (bytes.substr(0, 3) == "\xef\xbb\xbf") bytes.remove_prefix(3);
      start_ = false;
    }
    size_ += bytes.size();
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (partial_.size() + piece.size() > kMaxAnswersLine + 1) return stop(number_ + 1, lineTooLong());
      if (end == std::string_view::npos) {
        partial_.append(piece);
        break;
      }
      if (partial_.empty()) {
        line(piece);
      } else {
        partial_.append(piece);
        line(partial_);
        partial_.clear();
      }
      if (stopped_) return false;
      bytes.remove_prefix(end + 1);
    }
    if (size_ > kMaxAnswersFile) {
      return stop(0, "larger than " + std::to_string(kMaxAnswersFile >> 20) +
                         " MiB, more than any answers file holds: is it one?");
    }
    return true;
  }

  Answers finish() {
    if (!stopped_ && !partial_.empty()) line(partial_);
    answers_.lines = number_;
    return std::move(answers_);
  }

 private:
  static std::string lineTooLong() {
    return "longer than " + std::to_string(kMaxAnswersLine) +
           " bytes, more than any line of an answers file: is it one?";
  }

  bool stop(int line, std::string message) {
    answers_.problems.push_back({line, std::move(message)});
    stopped_ = true;
    return false;
  }

  void problem(std::string message) {
    if (answers_.problems.size() == kMaxProblems) {
      stop(number_,
           "more than " + std::to_string(kMaxProblems) + " lines that are not answers: is it an answers file?");
      return;
    }
    answers_.problems.push_back({number_, std::move(message)});
  }

  void line(std::string_view line) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line within the bound but for its CR LF end.
    if (line.size() > kMaxAnswersLine) {
      stop(number_, lineTooLong());
      return;
    }
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') return;
    if (content.size() > 3 && (content[0] | 0x20) == 'k' && (content[1] | 0x20) == 'e' && (content[2] | 0x20) == 'y' &&
        isBlank(content[3])) {
      const std::string_view name = trimmed(content.substr(4));
      if (std::optional<std::string> key = keyNamed(name)) {
        answers_.keys.push_back({std::move(*key), number_});
      } else {
        problem("unknown key name \"" + shown(name) + "\"");
      }
      return;
    }
    problem("not an answer: \"" + shown(content) + "\" (a line is \"key NAME\", a comment starting with #, or empty)");
  }

  Answers answers_;
  std::string partial_;  // the start of a line whose end has not come yet
  std::size_t size_ = 0;
  int number_ = 0;
  bool start_ = true;
  bool stopped_ = false;
};

}  // namespace

Answers parseAnswers(std::string_view text) {
  AnswersReader reader;
  reader.take(text);
  return reader.finish();
}

Answers readAnswers(std::istream& in) {
  AnswersReader reader;
  char block[64 * 1024];
  while (in) {
    in.read(block, sizeof block);
    if (in.gcount() <= 0 || !reader.take(std::string_view(block, static_cast<std::size_t>(in.gcount())))) break;
  }
  return reader.finish();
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
