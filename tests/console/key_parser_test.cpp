#include "console/key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Everything the parser makes of the bytes once the Escape timeout is over.
std::vector<KeyEvent> decode(std::string_view bytes) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed(bytes, t0);
  parser.tick(t0 + 1s);
  std::vector<KeyEvent> out;
  while (auto e = parser.next()) out.push_back(*e);
  return out;
}

std::vector<std::string> keys(std::string_view bytes) {
  std::vector<std::string> out;
  for (const KeyEvent& e : decode(bytes)) out.push_back(e.kind == KeyEvent::Kind::Swap ? "<swap>" : e.key);
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTable, DecodesToPcKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(keys(c.bytes), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    OrdinaryKeys, KeyTable,
    ::testing::Values(Case{"letters and digits", "Yy1 ~", {"Y", "y", "1", " ", "~"}},
                      Case{"Enter as CR or LF", "\r\n", {"\r", "\r"}},
                      Case{"Backspace as DEL or BS", "\x7f\x08", {"\b", "\b"}}, Case{"Tab", "\t", {"\t"}},
                      Case{"Ctrl+A, Ctrl+C, Ctrl+Z", "\x01\x03\x1a", {"\x01", "\x03", "\x1a"}},
                      Case{"Ctrl+Space delivers nothing", std::string(1, '\0'), {}},
                      Case{"lone Escape after the timeout", "\x1b", {"\x1b"}},
                      Case{"two Escapes", "\x1b\x1b", {"\x1b", "\x1b"}},
                      Case{"Escape then a letter (Alt+key)", "\x1by", {"\x1b", "y"}},
                      Case{"UTF-8 in code page 437", "\xc3\xa9\xe2\x95\x94\xc3\x87", {"\x82", "\xc9", "\x80"}},
                      Case{"UTF-8 outside code page 437 dropped",
                           "a\xe2\x82\xac"
                           "b\xf0\x9f\x98\x80"
                           "c",
                           {"a", "b", "c"}},
                      Case{"broken UTF-8 dropped, next byte kept", "\xc3Z\x80\xff!", {"Z", "!"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, KeyTable,
    ::testing::Values(
        Case{"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {ext(72), ext(80), ext(75), ext(77)}},
        Case{"arrows SS3", "\x1bOA\x1bOB\x1bOD\x1bOC", {ext(72), ext(80), ext(75), ext(77)}},
        Case{"Home and End, all forms",
             "\x1b[1~\x1b[H\x1bOH\x1b[7~\x1b[4~\x1b[F\x1bOF\x1b[8~",
             {ext(71), ext(71), ext(71), ext(71), ext(79), ext(79), ext(79), ext(79)}},
        Case{"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
        Case{"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        Case{"F1-F5 numbered",
             "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
             {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        Case{"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {ext(64), ext(65), ext(66), ext(67), ext(68)}},
        Case{"F1-F5 Linux console", "\x1b[[A\x1b[[E", {ext(59), ext(63)}}, Case{"F11", "\x1b[23~", {ext(133)}},
        Case{"F12 is the swap key", "\x1b[24~\x1b[24;5~", {"<swap>", "<swap>"}},
        Case{"modifiers tolerated", "\x1b[1;5A\x1b[1;2P\x1b[3;5~\x1bO5S", {ext(72), ext(59), ext(83), ext(62)}},
        Case{"unknown sequences dropped whole", "\x1b[99~\x1b[Z\x1b[?1;2cx\x1b[<0;3;4M\x1bOzy", {"x", "y"}},
        Case{"over-long sequence dropped whole", "\x1b[" + std::string(100, '1') + "~k", {"k"}},
        Case{"sequence cut by a control byte", "\x1b[1\r", {"\r"}},
        Case{"keys around a sequence", "a\x1b[Ab", {"a", ext(72), "b"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(KeyParserTiming, LoneEscapeWaitsForTheTimeoutThenComesAtOnce) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed("\x1b", t0);
  EXPECT_FALSE(parser.next()) << "a sequence may still follow";
  ASSERT_TRUE(parser.deadline());
  EXPECT_EQ(*parser.deadline(), t0 + KeyParser::kEscapeTimeout);

  parser.tick(t0 + KeyParser::kEscapeTimeout - 1ms);
  EXPECT_FALSE(parser.next());
  parser.tick(t0 + KeyParser::kEscapeTimeout);
  auto e = parser.next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "\x1b");
  EXPECT_FALSE(parser.deadline()) << "nothing left pending";
  EXPECT_LE(KeyParser::kEscapeTimeout, 50ms) << "Escape must answer at once for a user";
}

TEST(KeyParserTiming, SequenceBytesWithinTheTimeoutMakeOneKey) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed("\x1b", t0);
  parser.feed("[", t0 + 10ms);
  parser.feed("A", t0 + 20ms);
  auto e = parser.next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, ext(72));
  EXPECT_FALSE(parser.next());
}

TEST(KeyParserTiming, ByteAfterTheTimeoutStartsAfresh) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed("\x1b", t0);
  parser.feed("[A", t0 + 100ms);  // the Escape key, then '[' and 'A' typed
  std::vector<std::string> got;
  while (auto e = parser.next()) got.push_back(e->key);
  EXPECT_EQ(got, (std::vector<std::string>{"\x1b", "[", "A"}));
}

TEST(KeyParserTiming, UnfinishedSequenceOrCharacterIsDroppedAtTheTimeout) {
  for (std::string bytes : {"\x1b[", "\x1b[1;5", "\x1bO", "\xe2\x95"}) {
    KeyParser parser;
    const KeyParser::TimePoint t0{};
    parser.feed(bytes, t0);
    parser.tick(t0 + 1s);
    EXPECT_FALSE(parser.next()) << "for a start of " << bytes.size() << " bytes";
    EXPECT_FALSE(parser.deadline());
    parser.feed("q", t0 + 2s);
    auto e = parser.next();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, "q");
  }
}

TEST(KeyParserTiming, NothingPendingHasNoDeadline) {
  KeyParser parser;
  EXPECT_FALSE(parser.deadline());
  parser.feed("abc\x1b[A", KeyParser::TimePoint{});
  EXPECT_FALSE(parser.deadline()) << "complete input never makes the wait wake up";
}

}  // namespace
}  // namespace qv
