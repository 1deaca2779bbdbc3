#include "console/answers_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/key_names.h"
#include "console/key_set.h"
#include "tests/support/temp_folder.h"

namespace qv {
namespace {

std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Text as Notepad saves it as "Unicode": UTF-16 with its byte-order mark.
std::string utf16(std::u16string_view text, bool little) {
  std::string out;
  for (char16_t u : std::u16string(1, u'\ufeff') + std::u16string(text)) {
    const char low = static_cast<char>(u & 0xff), high = static_cast<char>(u >> 8);
    out += little ? low : high;
    out += little ? high : low;
  }
  return out;
}

struct ParseCase {
  const char* what;
  std::string text;
  std::vector<std::pair<int, std::string>> keys;  // line, key
  std::vector<int> problemLines;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class AnswersParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AnswersParse, ReadsKeysAndNamesEachBadLine) {
  const ParseCase& c = GetParam();
  const Answers a = parseAnswers(c.text);
  std::vector<std::pair<int, std::string>> keys;
  for (const AnswerKey& k : a.keys) keys.emplace_back(k.line, k.key);
  EXPECT_EQ(keys, c.keys);
  std::vector<int> lines;
  for (const AnswersProblem& p : a.problems) lines.push_back(p.line);
  EXPECT_EQ(lines, c.problemLines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AnswersParse,
    ::testing::Values(
        ParseCase{"characters stand for themselves",
                  "key Y\nkey y\nkey \\\nkey #\n",
                  {{1, "Y"}, {2, "y"}, {3, "\\"}, {4, "#"}},
                  {}},
        ParseCase{"named keys, case-blind, blanks around",
                  "key Enter\n  KEY   escape  \nkey\tF12\nkey Ctrl+C\nkey Space\n",
                  {{1, "\r"}, {2, "\x1b"}, {3, ext(134)}, {4, "\x03"}, {5, " "}},
                  {}},
        ParseCase{"comments, empty lines and CR LF line ends",
                  "# the screen\r\n\r\n   # indented\n\t\nkey N\r\n",
                  {{5, "N"}},
                  {}},
        ParseCase{"no newline at the end", "key 1", {{1, "1"}}, {}},
        ParseCase{"utf-16 little-endian with its mark",
                  utf16(u"# \u2554\u2550 screen\r\nkey Y\r\nkey \\\r\n", true),
                  {{2, "Y"}, {3, "\\"}},
                  {}},
        ParseCase{"utf-16 big-endian with its mark", utf16(u"key Enter\nkey n", false), {{1, "\r"}, {2, "n"}}, {}},
        ParseCase{"a line that is no utf-8, a comment too", "key Y\n# caf\xe9\nkey N\n", {{1, "Y"}, {3, "N"}}, {2}},
        ParseCase{"garbage lines are each named, the good keys kept",
                  "hello\nkey Enter\nkey\nkeyY\nkey Entr\nkey \x1b[2J\nkey YY\n\x01\x02\n",
                  {{2, "\r"}},
                  {1, 3, 4, 5, 6, 7, 8}}));

TEST(AnswersParse, ProblemsShowTheLineSafelyAndShort) {
  const Answers a = parseAnswers("\x1b]0;owned\x07\n" + std::string(500, 'z') + "\n");
  ASSERT_EQ(a.problems.size(), 2u);
  EXPECT_EQ(a.problems[0].message.find('\x1b'), std::string::npos) << a.problems[0].message;
  EXPECT_NE(a.problems[0].message.find("\\x1b]0;owned\\x07"), std::string::npos) << a.problems[0].message;
  EXPECT_LT(a.problems[1].message.size(), 200u);
  EXPECT_EQ(a.lines, 2);
}

TEST(AnswersParse, ProblemsShowUtf8AsItIsAndCutBetweenCharacters) {
  const Answers a = parseAnswers(
      "key Stra\xc3\x9f"
      "e\n" +
      std::string(59, 'z') +
      "\xc3\x9f"
      "and more\n");
  ASSERT_EQ(a.problems.size(), 2u);
  EXPECT_EQ(a.problems[0].message,
            "unknown key name \"Stra\xc3\x9f"
            "e\": name a key as qv-install --record does (Enter, Escape, F1, Y ...)");
  EXPECT_NE(a.problems[1].message.find(std::string(59, 'z') + "...\""), std::string::npos) << a.problems[1].message;
}

TEST(AnswersRead, SkipsAByteOrderMarkAtTheStartOnly) {
  const Answers a = parseAnswers("\xef\xbb\xbfkey Y\r\n\xef\xbb\xbfkey N\n");
  ASSERT_EQ(a.keys.size(), 1u);
  EXPECT_EQ(a.keys[0].key, "Y");
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].line, 2);
  EXPECT_NE(a.problems[0].message.find("not an answer: \"\xef\xbb\xbfkey N\""), std::string::npos)
      << a.problems[0].message;
}

// A broken sequence is named with its line and its bytes.
TEST(AnswersParse, ABrokenSequenceIsNamedWithItsLine) {
  const Answers a = parseAnswers("key Y\nkey \xc3(\n");
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].line, 2);
  EXPECT_EQ(a.problems[0].message,
            "the line holds bytes that are not UTF-8 text (\\xc3 at byte 5): save the answers file as UTF-8 text");
}

struct BoundCase {
  const char* what;
  std::string text;
  std::vector<std::string> keys;
  int line;             // of the last problem, 0 for the file
  const char* message;  // of the last problem; "" for none
  std::size_t problems;
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

std::string repeated(const std::string& line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

class AnswersBounds : public ::testing::TestWithParam<BoundCase> {};

// From memory and through a stream a block at a time alike.
TEST_P(AnswersBounds, EndTheReadingWithTheBoundNamed) {
  const BoundCase& c = GetParam();
  std::istringstream in(c.text);
  for (const Answers& a : {parseAnswers(c.text), readAnswers(in)}) {
    std::vector<std::string> keys;
    for (const AnswerKey& k : a.keys) keys.push_back(k.key);
    EXPECT_EQ(keys, c.keys);
    ASSERT_EQ(a.problems.size(), c.problems);
    if (c.problems == 0) continue;
    EXPECT_EQ(a.problems.back().line, c.line);
    EXPECT_EQ(a.problems.back().message.find(c.message), 0u) << a.problems.back().message;
  }
}

const std::string kLongest(kMaxAnswersLine, '#');

INSTANTIATE_TEST_SUITE_P(
    Files, AnswersBounds,
    ::testing::Values(
        BoundCase{"longest_line", "key Y\n" + kLongest + "\r\nkey N\n", {"Y", "N"}, 0, "", 0},
        BoundCase{"line_one_byte_longer", "key Y\n#" + kLongest + "\nkey N\n", {"Y"}, 2, "longer than 4096 bytes", 1},
        BoundCase{"no_line_end", "key Y\n" + std::string(3 << 20, '\0'), {"Y"}, 2, "longer than 4096 bytes", 1},
        BoundCase{"file_too_large",
                  repeated("# comment line.\n", (kMaxAnswersFile >> 4) + 1),
                  {},
                  0,
                  "larger than 16 MiB",
                  1},
        BoundCase{"binary_bytes",
                  repeated(std::string("\x01\xff\0\x80", 4) + "\n", 1000),
                  {},
                  51,
                  "more than 50 lines that are not answers",
                  51}),
    [](const auto& info) { return std::string(info.param.what); });

// A stream of zero bytes that never ends, as /dev/zero reads.
class EndlessZeros : public std::streambuf {
 protected:
  int_type underflow() override {
    setg(block_, block_, block_ + sizeof block_);
    return 0;
  }

 private:
  char block_[4096] = {};
};

// A stream with no end, and a line of 1 GB in a sparse file, are read only
// as far as the bound of a line.
TEST(AnswersRead, ReadsAnEndlessStreamOrAHugeLineOnlyToTheBound) {
  EndlessZeros zeros;
  std::istream zero(&zeros);
  Answers a = readAnswers(zero);
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].line, 1);

  const std::filesystem::path folder = test::makeTemporaryFolder("qv-huge-line");
  const std::filesystem::path path = folder / "answers";
  {
    std::ofstream out(path, std::ios::binary);
    out << "key Y\n";
  }
  std::filesystem::resize_file(path, 1ull << 30);
  {
    std::ifstream huge(path, std::ios::binary);
    a = readAnswers(huge);
    EXPECT_LT(huge.tellg(), 1 << 20);
  }
  std::filesystem::remove_all(folder);
  ASSERT_EQ(a.keys.size(), 1u);
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].line, 2);
}

TEST(KeyNames, EveryKeyHasANameThatReadsBackAsIt) {
  std::vector<std::string> keys;
  for (int code = 1; code < 256; ++code) keys.emplace_back(1, static_cast<char>(code));
  for (int scan = 0; scan < 256; ++scan) keys.push_back(ext(scan));
  for (const std::string& key : keys) {
    const std::string name = keyName(key);
    EXPECT_EQ(keyNamed(name), key) << name;
    // A name survives the trip through a line of the file.
    const Answers a = parseAnswers(keyLine(key));
    ASSERT_EQ(a.keys.size(), 1u) << name;
    EXPECT_EQ(a.keys[0].key, key) << name;
  }
  EXPECT_EQ(keyName("\r"), "Enter");
  EXPECT_EQ(keyName(ext(75)), "Left");
  EXPECT_EQ(keyName("\x02"), "Ctrl+B");
  // The Alt keys and Shift+Tab by the names a user reads, as the PC numbers them.
  EXPECT_EQ(keyName(ext(21)), "Alt+Y");
  EXPECT_EQ(keyName(ext(30)), "Alt+A");
  EXPECT_EQ(keyName(ext(50)), "Alt+M");
  EXPECT_EQ(keyName(ext(129)), "Alt+0");
  EXPECT_EQ(keyName(ext(15)), "Shift+Tab");
  EXPECT_EQ(keyNamed("alt+q"), ext(16));
  EXPECT_EQ(keyNamed("Alt+1"), ext(120));
  EXPECT_EQ(keyNamed("Alt+!"), std::nullopt);
  EXPECT_EQ(keyNamed("Ctrl+M"), "\r");
  EXPECT_EQ(keyNamed("Code 0"), std::nullopt);
  EXPECT_EQ(keyNamed("Scan 256"), std::nullopt);
  EXPECT_TRUE(isSwapKey(*keyNamed("F12")));
  EXPECT_TRUE(isSelectDriveKey(*keyNamed("shift+f12")));
}

TEST(KeySets, AcceptAndDescribeTheirKeys) {
  const KeySet yesNo = KeySet::of({'Y', 'y', 'N', 'n', 13, 27});
  EXPECT_TRUE(yesNo.accepts("y"));
  EXPECT_FALSE(yesNo.accepts("q"));
  EXPECT_FALSE(yesNo.accepts(ext(59)));
  EXPECT_EQ(yesNo.describe(), "Enter, Escape, N, Y, n, y");
  EXPECT_EQ(KeySet::of({'1', '2', '3'}).describe(), "1 to 3");

  const KeySet line = KeySet::lineEntry();
  for (const char* key : {" ", "~", "a", "\b", "\r", "\x1b"}) EXPECT_TRUE(line.accepts(key)) << key;
  EXPECT_TRUE(line.accepts(ext(75)));
  EXPECT_FALSE(line.accepts(ext(77)));
  EXPECT_FALSE(line.accepts("\t"));
  EXPECT_FALSE(line.accepts("\x82"));
  EXPECT_EQ(line.describe(), "Backspace, Enter, Escape, Space to ~, Left");

  EXPECT_TRUE(KeySet::anyKey().accepts(ext(59)));
  EXPECT_EQ(KeySet::anyKey().describe(), "any key");
}

}  // namespace
}  // namespace qv
