// The answers file of an unattended run: plain text an administrator can
// read and edit. Each key the installer reads is one line "key NAME" (names
// as in key_names.h); lines starting with "#" are comments, where a recording
// puts the screen each answer was given to; empty lines are allowed.
//
//   # ---- screen ----
//   # 17|       Continue with the installation of QV  ( Y or N ) [Y]
//   key Enter
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"
#include "console/text_lines.h"

namespace qv {

// One key of the file and the line it stands on (counted from 1).
struct AnswerKey {
  std::string key;
  int line = 0;
};

// A line that is neither a key, a comment nor empty.
struct AnswersProblem {
  int line = 0;
  std::string message;
};

struct Answers {
  std::vector<AnswerKey> keys;
  std::vector<AnswersProblem> problems;  // every bad line, in order
  int lines = 0;                         // how many lines the file has
};

// Bounds no real answers file comes near: a recording's longest line is a
// screen row of some 90 bytes, and a whole installation's file some 200 KB.
constexpr std::size_t kMaxAnswersLine = 4096;
constexpr std::size_t kMaxAnswersFile = 16u << 20;
TextBounds answersBounds();

// Reads an answers file as its bytes come (text_lines.h: UTF-8 or UTF-16,
// within the bounds): every key, and every line that is no answer. A line
// longer than kMaxAnswersLine, a file longer than kMaxAnswersFile, or more
// bad lines than a file that is an answers file could have, is a problem
// that ends the reading.
class AnswersReader {
 public:
  explicit AnswersReader(TextBounds bounds = answersBounds());
  AnswersReader(const AnswersReader&) = delete;
  AnswersReader& operator=(const AnswersReader&) = delete;

  // The file's lines: hand them its bytes, then finish them.
  TextLines& text() { return text_; }
  // What the file holds, once its text is finished.
  Answers answers();

 private:
  bool line(const TextLine& line);
  bool problem(int line, std::string message);

  TextLines text_;
  Answers answers_;
};

// The keys of an answers file's text in memory.
Answers parseAnswers(std::string_view text, TextBounds bounds = answersBounds());
// The same, read from `in` a block at a time: a stream with no end or with
// no line ends is read no further than the bounds.
Answers readAnswers(std::istream& in);

// What a recording writes: the explanation at the top of the file, the
// screen a question shows (as comment lines) and one key.
std::string answersHeader();
std::string screenComment(const ScreenModel& screen);
std::string keyLine(std::string_view key);

}  // namespace qv
