// The answers file of an unattended run: plain text an administrator can
// read and edit. Each key the installer reads is one line "key NAME" (names
// as in key_names.h); lines starting with "#" are comments, where a recording
// puts the screen each answer was given to; empty lines are allowed.
//
//   # ---- screen ----
//   # 17|       Continue with the installation of QV  ( Y or N ) [Y]
//   key Enter
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"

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

Answers parseAnswers(std::string_view text);

// What a recording writes: the explanation at the top of the file, the
// screen a question shows (as comment lines) and one key.
std::string answersHeader();
std::string screenComment(const ScreenModel& screen);
std::string keyLine(std::string_view key);

}  // namespace qv
