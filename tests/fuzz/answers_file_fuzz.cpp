// The answers file of an unattended run, on arbitrary bytes, read as a
// replay reads it: through the reader of the files a user names, from a
// file. It must read the same as the text in memory; every line is counted
// once, each key and problem stands on a line of the file, in order, every
// key read is a PC key whose name reads back as the same key, and every
// message can go to a terminal as it is. Read within smaller bounds, it
// reads the same where the file keeps within them, and ends on the bound
// where it does not.
//
// The input also makes a recording: its bytes as keys, pressed at screens
// of its bytes, written as a recording writes them, in UTF-8 and as UTF-16
// (a file Notepad saved again). The recording must replay to those very
// keys, with no problem.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/answers_file.h"
#include "console/key_names.h"
#include "console/key_recorder.h"
#include "dos/text_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/fuzz/terminal_text.h"
#include "tests/fuzz/utf16_text.h"

namespace {

bool sameAnswers(const qv::Answers& a, const qv::Answers& b) {
  if (a.lines != b.lines || a.keys.size() != b.keys.size() || a.problems.size() != b.problems.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i)
    if (a.keys[i].key != b.keys[i].key || a.keys[i].line != b.keys[i].line) return false;
  for (std::size_t i = 0; i < a.problems.size(); ++i)
    if (a.problems[i].line != b.problems[i].line || a.problems[i].message != b.problems[i].message) return false;
  return true;
}

void checkShape(const qv::Answers& answers, std::size_t size) {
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
    // A bound of the file (line 0) comes last, after every line.
    FUZZ_CHECK(problem.line == 0 ? &problem == &answers.problems.back()
                                 : problem.line >= last && problem.line <= answers.lines + 1,
               "a problem on line %d after line %d", problem.line, last);
    if (problem.line > 0) last = problem.line;
    FUZZ_CHECK(!problem.message.empty(), "a problem with no message");
    FUZZ_CHECK(qv::fuzz::isTerminalText(problem.message), "line %d: a message a terminal cannot show as it is",
               problem.line);
  }
}

// The longest line of text read as UTF-8 (its LF end and one CR before it
// not counted); 0 for text that starts as UTF-16 does.
std::size_t longestUtf8Line(std::string_view text) {
  if (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff")) return 0;
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  std::size_t longest = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    longest = std::max(longest, line.size());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return longest;
}

// A key of the PC from two bytes: a character 1 to 255, or an extended key.
std::string keyOf(std::uint8_t kind, std::uint8_t code) {
  if (kind & 1) return std::string(1, '\0') + static_cast<char>(code);
  return std::string(1, static_cast<char>(code == 0 ? 1 : code));
}

// Keys pressed at screens, all from the input, recorded; the recording
// read again.
void checkRecording(std::string_view bytes) {
  std::vector<std::string> keys;
  std::string recording;
  qv::KeyRecorder recorder([&recording](std::string_view text) { recording.append(text); });
  qv::ScreenModel screen;
  const qv::KeySet any = qv::KeySet::anyKey();
  std::uint64_t question = 1;
  // Enough keys and screens for what a recording holds between them; a
  // screen costs some 2 KB of comments to write and read back.
  for (std::size_t i = 0; i + 1 < bytes.size() && keys.size() < 64; i += 2) {
    const auto kind = static_cast<std::uint8_t>(bytes[i]), code = static_cast<std::uint8_t>(bytes[i + 1]);
    if ((kind & 2) && question < 3) {
      // A new question, its screen with the next bytes on it.
      ++question;
      screen.poke(1 + code % qv::ScreenModel::kRows, 1 + kind % qv::ScreenModel::kCols, code);
      screen.poke(1 + kind % qv::ScreenModel::kRows, 1 + code % qv::ScreenModel::kCols, kind);
    }
    const std::string key = keyOf(kind, code);
    if (kind & 4) {
      // A machine key, written before the next key of the question.
      recorder.machineKey(qv::swapKey());
      keys.push_back(qv::swapKey());
    }
    recorder.keyRead(key, {screen, any, question});
    keys.push_back(key);
  }
  for (const std::string& text : {recording, qv::fuzz::utf16Text(recording, true)}) {
    const qv::Answers replayed = qv::parseAnswers(text);
    FUZZ_CHECK(replayed.problems.empty(), "a recording does not read back: line %d: %s", replayed.problems[0].line,
               replayed.problems[0].message.c_str());
    FUZZ_CHECK(replayed.keys.size() == keys.size(), "%zu keys recorded, %zu read back", keys.size(),
               replayed.keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
      FUZZ_CHECK(replayed.keys[i].key == keys[i], "key %zu of a recording reads back as another", i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qv::fuzz::makeScratch("answers") ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = qv::fuzz::scratchRoot() / "answers.txt";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));

  qv::AnswersReader reader;
  const qv::host::UserFileRead read = qv::readTextFile(file, reader.text());
  FUZZ_CHECK(read.read, "the answers file cannot be read: %s", read.why.c_str());
  const qv::Answers answers = reader.answers();
  checkShape(answers, size);
  FUZZ_CHECK(sameAnswers(answers, qv::parseAnswers(text)), "the file reads otherwise than its text");

  // Within bounds of a few bytes, taken from the input's first bytes.
  if (size >= 2) {
    const qv::TextBounds small{1u + data[0] % 64, 16u + data[1] * 8u, "an answers file"};
    const qv::Answers bounded = qv::parseAnswers(text, small);
    checkShape(bounded, size);
    const bool within = size <= small.file && longestUtf8Line(text) <= small.line && !text.starts_with("\xff\xfe") &&
                        !text.starts_with("\xfe\xff");
    if (within) FUZZ_CHECK(sameAnswers(bounded, answers), "a file within the bounds reads otherwise within them");
    if (size > small.file || longestUtf8Line(text) > small.line) {
      // What was read before the bound is what the whole file holds there.
      FUZZ_CHECK(bounded.keys.size() <= answers.keys.size(), "more keys within the bounds than without");
      for (std::size_t i = 0; i < bounded.keys.size(); ++i)
        FUZZ_CHECK(bounded.keys[i].key == answers.keys[i].key && bounded.keys[i].line == answers.keys[i].line,
                   "key %zu read otherwise within the bounds", i);
      FUZZ_CHECK(!bounded.problems.empty(), "a file beyond the bounds read without a problem");
      const std::string& last = bounded.problems.back().message;
      FUZZ_CHECK(
          last.starts_with("longer than ") || last.starts_with("larger than ") || last.starts_with("more than 50"),
          "a file beyond the bounds ends on \"%s\"", last.c_str());
      for (std::size_t i = 0; i + 1 < bounded.problems.size(); ++i)
        FUZZ_CHECK(i < answers.problems.size() && bounded.problems[i].message == answers.problems[i].message,
                   "problem %zu read otherwise within the bounds", i);
    }
  }

  checkRecording(text);
  return 0;
}
