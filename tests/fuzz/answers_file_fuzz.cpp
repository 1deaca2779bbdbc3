// The answers file of an unattended run on arbitrary text. Every line is
// counted once, each key and problem stands on a line of the file, in order,
// every key read is a PC key whose name reads back as the same key, and
// every message can go to a terminal as it is: valid UTF-8, no control
// character.
#include <cstdint>
#include <string_view>

#include "console/answers_file.h"
#include "console/key_names.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/terminal_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qv::Answers answers = qv::parseAnswers(text);

  FUZZ_CHECK(answers.lines >= 0 && static_cast<std::size_t>(answers.lines) <= size, "%d lines in %zu bytes",
             answers.lines, size);
  int last = 0;
  for (const qv::AnswerKey& key : answers.keys) {
    FUZZ_CHECK(key.line > last && key.line <= answers.lines, "a key on line %d after line %d", key.line, last);
    last = key.line;
    FUZZ_CHECK(!key.key.empty() && key.key.size() <= 2, "a key of %zu bytes", key.key.size());
    std::optional<std::string> again = qv::keyNamed(qv::keyName(key.key));
    FUZZ_CHECK(again && *again == key.key, "the name of a key read does not read back as that key");
  }
  last = 0;
  for (const qv::AnswersProblem& problem : answers.problems) {
    FUZZ_CHECK(problem.line > last && problem.line <= answers.lines, "a problem on line %d after line %d", problem.line,
               last);
    last = problem.line;
    FUZZ_CHECK(!problem.message.empty(), "a problem with no message");
    FUZZ_CHECK(qv::fuzz::isTerminalText(problem.message), "line %d: a message a terminal cannot show as it is",
               problem.line);
  }
  return 0;
}
