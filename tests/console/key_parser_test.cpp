/*
 * Pins down how terminal bytes become PC keyboard events, by tables, by random input and by the
 * clock. The table tests share one path: the bytes go to a fresh parser in a single feed, the
 * clock is moved past the Escape timeout, the queue is drained, and each event becomes a string to
 * compare with the expected one. The timing tests drive the parser themselves, because there the
 * moments of feed and tick are what is tested. Time is passed in as an argument, so nothing sleeps
 * and TimePoint{} serves as zero. No parser is shared between tests or cases, so no pending byte
 * leaks from one to the next.
 */
#include "console/key_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The NUL is built by count because a plain literal "\0" converted to std::string would stop at
// the NUL and come out empty. Scans above 127, such as 133 for F11, may turn negative where char
// is signed, but the result still holds the same byte. ext(0) is what the tables expect for a
// sequence that names no known key.
std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Everything the parser makes of the bytes once the Escape timeout is over.
std::vector<KeyEvent> decode(std::string_view bytes) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed(bytes, t0);
  // One second is far beyond the timeout, which a test below holds to at most 50 ms, so a trailing
  // Escape or half a sequence is settled before the queue is read. Without this tick an input of
  // "\x1b" alone would yield no event.
  parser.tick(t0 + 1s);
  std::vector<KeyEvent> out;
  while (auto e = parser.next()) out.push_back(*e);
  return out;
}

// Swap and SelectDrive events carry their meaning in the kind, so they become words in angle
// brackets and their key text is not looked at. No decoded key can be confused with those words,
// because a key is one or two characters long.
std::vector<std::string> keys(std::string_view bytes) {
  std::vector<std::string> out;
  for (const KeyEvent& e : decode(bytes))
    out.push_back(e.kind == KeyEvent::Kind::Swap          ? "<swap>"
                  : e.kind == KeyEvent::Kind::SelectDrive ? "<select>"
                                                          : e.key);
  return out;
}

struct Case {
  const char* what;
  // A std::string and not a pointer, so that the input can hold a NUL byte, as the Ctrl+Space case
  // does.
  std::string bytes;
  std::vector<std::string> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Case. Without it a failure would show the parameter as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Two tables instantiate this suite. Their prefixes, OrdinaryKeys and ExtendedKeys, keep the tests
// apart, since both number their cases from case0.
class KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTable, DecodesToPcKeys) {
  const Case& c = GetParam();
  // The test name holds only the case number, so the description is added to the failure text.
  EXPECT_EQ(keys(c.bytes), c.expected) << c.what;
}

// An Escape byte joins the byte after it: "\x1b\x1bq" is a lone Escape and then Alt+Q, scan 16,
// and y and Y give the same scan 21. In the UTF-8 case C3 A9 is one character and becomes the
// single byte 82 of code page 437. A broken start loses only itself: after C3 the Z is still a
// key, while the stray 80 and FF vanish. The literal is split before "b" and "c" because a hex
// escape takes in every hex digit that follows. Test names may hold only letters, digits and
// underscores, hence the number instead of the description.
INSTANTIATE_TEST_SUITE_P(
    OrdinaryKeys, KeyTable,
    ::testing::Values(Case{"letters and digits", "Yy1 ~", {"Y", "y", "1", " ", "~"}},
                      Case{"Enter as CR or LF", "\r\n", {"\r", "\r"}},
                      Case{"Backspace as DEL or BS", "\x7f\x08", {"\b", "\b"}}, Case{"Tab", "\t", {"\t"}},
                      Case{"Ctrl+A, Ctrl+C, Ctrl+Z", "\x01\x03\x1a", {"\x01", "\x03", "\x1a"}},
                      Case{"Ctrl+Space is a blank", std::string(1, '\0'), {" "}},
                      Case{"Ctrl+backslash selects the next drive", "\x1c", {"<select>"}},
                      Case{"lone Escape after the timeout", "\x1b", {"\x1b"}},
                      Case{"two Escapes", "\x1b\x1b", {"\x1b", "\x1b"}},
                      Case{"Escape and a letter at once is Alt+letter", "\x1by\x1bY", {ext(21), ext(21)}},
                      Case{"two Escapes and a letter", "\x1b\x1bq", {"\x1b", ext(16)}},
                      Case{"UTF-8 in code page 437", "\xc3\xa9\xe2\x95\x94\xc3\x87", {"\x82", "\xc9", "\x80"}},
                      Case{"UTF-8 outside code page 437 dropped",
                           "a\xe2\x82\xac"
                           "b\xf0\x9f\x98\x80"
                           "c",
                           {"a", "b", "c"}},
                      Case{"broken UTF-8 dropped, next byte kept", "\xc3Z\x80\xff!", {"Z", "!"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The number after the semicolon is one plus the modifiers held: Shift 1, Alt 2, Ctrl 4. So 24;5
// is Ctrl+F12 and still swaps, while 24;2, 24;6 and 24;4 all include Shift and select the drive.
// For other keys the modifier is dropped: 1;5A is plain Up. An unknown or over-long sequence must
// be consumed whole as one ext(0), so that its tail is not typed as text; a report that opens with
// ?, < or > yields nothing. A control byte inside a sequence abandons it without an event and
// counts as a key itself.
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
        Case{"F12 is the swap key, Ctrl+F12 too", "\x1b[24~\x1b[24;5~", {"<swap>", "<swap>"}},
        Case{"Shift+F12 selects the drive, with Ctrl too",
             "\x1b[24;2~\x1b[24;6~\x1b[24;4~",
             {"<select>", "<select>", "<select>"}},
        Case{"Shift+Tab", "\x1b[Z", {ext(15)}},
        Case{"modifiers tolerated", "\x1b[1;5A\x1b[1;2P\x1b[3;5~\x1bO5S", {ext(72), ext(59), ext(83), ext(62)}},
        Case{"unknown sequences are one ignored extended key each",
             "\x1b[99~\x1b[25~\x1b[1;5Yx\x1bOzy",
             {ext(0), ext(0), ext(0), "x", ext(0), "y"}},
        Case{"the terminal's reports are no keys", "\x1b[?1;2c\x1b[<0;3;4M\x1b[>1;95;0cz", {"z"}},
        Case{"over-long sequence is one ignored key", "\x1b[" + std::string(100, '1') + "~k", {ext(0), "k"}},
        Case{"sequence cut by a control byte", "\x1b[1\r", {"\r"}},
        Case{"keys around a sequence", "a\x1b[Ab", {"a", ext(72), "b"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// What each key delivers, as the PC keyboard delivers it.
std::string pcKey(std::string_view name) {
  // Values are in the form that keys() returns, including its two bracketed words. Alt with a
  // digit follows the order of the keyboard row, so 1 is 120, 9 is 128 and 0 comes last with 129.
  // Arrows and F1 with a modifier map to the scan of the plain key, because the parser does not
  // report the modifier. Shift+Tab and Shift+F12 are the exceptions, with results of their own.
  static const std::map<std::string, std::string, std::less<>> kPc = {
      {"Enter", "\r"},         {"Backspace", "\b"},    {"Tab", "\t"},        {"Escape", "\x1b"},
      {"Ctrl+Space", " "},     {"Ctrl+C", "\x03"},     {"Up", ext(72)},      {"Down", ext(80)},
      {"Left", ext(75)},       {"Right", ext(77)},     {"Home", ext(71)},    {"End", ext(79)},
      {"PageUp", ext(73)},     {"PageDown", ext(81)},  {"Insert", ext(82)},  {"Delete", ext(83)},
      {"F1", ext(59)},         {"F2", ext(60)},        {"F5", ext(63)},      {"F6", ext(64)},
      {"F10", ext(68)},        {"F11", ext(133)},      {"F12", "<swap>"},    {"Shift+F12", "<select>"},
      {"Ctrl+\\", "<select>"}, {"Shift+Tab", ext(15)}, {"Alt+Y", ext(21)},   {"Alt+Q", ext(16)},
      {"Alt+P", ext(25)},      {"Alt+A", ext(30)},     {"Alt+L", ext(38)},   {"Alt+Z", ext(44)},
      {"Alt+M", ext(50)},      {"Alt+1", ext(120)},    {"Alt+9", ext(128)},  {"Alt+0", ext(129)},
      {"Alt+Up", ext(72)},     {"Shift+Up", ext(72)},  {"Ctrl+Up", ext(72)}, {"Shift+F1", ext(59)},
      {"unknown", ext(0)}};
  // The name is copied into a std::string because at() takes the map's key type, even though the
  // comparator is transparent. A name missing from the map throws std::out_of_range, so a misspelt
  // table entry fails its test instead of passing unnoticed.
  return kPc.at(std::string(name));
}

struct TerminalKeys {
  const char* term;
  // A list of pairs and not a map, because one key may appear several times with different bytes:
  // xterm has Up both as "\x1b[A" and as "\x1bOA". The order has no effect on the result, as each
  // entry is decoded by its own parser.
  std::vector<std::pair<const char*, std::string>> keys;  // key, bytes the terminal sends
};

// Prints the terminal's name for a failing parameter, by the same lookup as the overload for Case.
void PrintTo(const TerminalKeys& t, std::ostream* os) { *os << t.term; }

class TerminalKeyTable : public ::testing::TestWithParam<TerminalKeys> {};

// Comparing with a list of exactly one element catches three faults at once: a wrong key, a
// sequence that yields nothing, and one that leaves extra characters behind. For example rxvt's
// Alt+Up, "\x1b\x1b[A", must be a single Up and not an Escape followed by Up.
TEST_P(TerminalKeyTable, EveryKeyOfTheTerminalIsOnePcKey) {
  // EXPECT and not ASSERT, so one bad entry does not hide the others of the same terminal. The
  // message names both the terminal and the key, since one test covers the whole list.
  for (const auto& [name, bytes] : GetParam().keys)
    EXPECT_EQ(keys(bytes), std::vector<std::string>{pcKey(name)}) << GetParam().term << ": " << name;
}

// The bytes each terminal type sends (its keyboard in its default modes),
// Escape timing aside: each key arrives in one read.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeyTable,
                         ::testing::Values(TerminalKeys{"xterm",
                                                        {{"Enter", "\r"},
                                                         {"Backspace", "\x7f"},
                                                         {"Tab", "\t"},
                                                         {"Ctrl+Space", std::string(1, '\0')},
                                                         {"Ctrl+C", "\x03"},
                                                         {"Up", "\x1b[A"},
                                                         {"Up", "\x1bOA"},
                                                         {"Home", "\x1b[H"},
                                                         {"Home", "\x1bOH"},
                                                         {"End", "\x1b[F"},
                                                         {"Insert", "\x1b[2~"},
                                                         {"Delete", "\x1b[3~"},
                                                         {"PageUp", "\x1b[5~"},
                                                         {"PageDown", "\x1b[6~"},
                                                         {"F1", "\x1bOP"},
                                                         {"F5", "\x1b[15~"},
                                                         {"F10", "\x1b[21~"},
                                                         {"F11", "\x1b[23~"},
                                                         {"F12", "\x1b[24~"},
                                                         {"Shift+F12", "\x1b[24;2~"},
                                                         {"Shift+Tab", "\x1b[Z"},
                                                         {"Alt+Y", "\x1by"},
                                                         {"Alt+Y", "\x1bY"},
                                                         {"Alt+Q", "\x1bq"},
                                                         {"Alt+P", "\x1bp"},
                                                         {"Alt+A",
                                                          "\x1b"
                                                          "a"},
                                                         {"Alt+L", "\x1bl"},
                                                         {"Alt+Z", "\x1bz"},
                                                         {"Alt+M", "\x1bm"},
                                                         {"Alt+1",
                                                          "\x1b"
                                                          "1"},
                                                         {"Alt+9",
                                                          "\x1b"
                                                          "9"},
                                                         {"Alt+0",
                                                          "\x1b"
                                                          "0"},
                                                         {"Alt+Up", "\x1b[1;3A"},
                                                         {"Shift+Up", "\x1b[1;2A"},
                                                         {"Ctrl+Up", "\x1b[1;5A"},
                                                         {"Shift+F1", "\x1b[1;2P"},
                                                         {"Ctrl+\\", "\x1c"},
                                                         {"unknown", "\x1b[57Y"}}},
                                           TerminalKeys{"linux",
                                                        {{"Enter", "\r"},
                                                         {"Backspace", "\x7f"},
                                                         {"Up", "\x1b[A"},
                                                         {"Home", "\x1b[1~"},
                                                         {"End", "\x1b[4~"},
                                                         {"Insert", "\x1b[2~"},
                                                         {"Delete", "\x1b[3~"},
                                                         {"PageUp", "\x1b[5~"},
                                                         {"PageDown", "\x1b[6~"},
                                                         {"F1", "\x1b[[A"},
                                                         {"F2", "\x1b[[B"},
                                                         {"F5", "\x1b[[E"},
                                                         {"F6", "\x1b[17~"},
                                                         {"F11", "\x1b[23~"},
                                                         {"F12", "\x1b[24~"},
                                                         {"Ctrl+\\", "\x1c"},
                                                         {"Alt+Y", "\x1by"},
                                                         {"Alt+1",
                                                          "\x1b"
                                                          "1"},
                                                         {"unknown", "\x1b[25~"},
                                                         {"unknown", "\x1b[[F"}}},
                                           TerminalKeys{"rxvt",
                                                        {{"Backspace", "\x08"},
                                                         {"Up", "\x1b[A"},
                                                         {"Shift+Up", "\x1b[a"},
                                                         {"Ctrl+Up", "\x1bOa"},
                                                         {"Alt+Up", "\x1b\x1b[A"},
                                                         {"Home", "\x1b[7~"},
                                                         {"End", "\x1b[8~"},
                                                         {"F1", "\x1b[11~"},
                                                         {"F2", "\x1b[12~"},
                                                         {"F5", "\x1b[15~"},
                                                         {"F10", "\x1b[21~"},
                                                         {"F11", "\x1b[23~"},
                                                         {"F12", "\x1b[24~"},
                                                         {"F12", "\x1b[24^"},
                                                         {"Shift+F12", "\x1b[24$"},
                                                         {"Shift+F12", "\x1b[24@"},
                                                         {"Shift+Tab", "\x1b[Z"},
                                                         {"Alt+Y", "\x1by"},
                                                         {"Alt+0",
                                                          "\x1b"
                                                          "0"},
                                                         {"unknown", "\x1b[34~"}}},
                                           TerminalKeys{"screen",
                                                        {{"Backspace", "\x7f"},
                                                         {"Up", "\x1b[A"},
                                                         {"Up", "\x1bOA"},
                                                         {"Home", "\x1b[1~"},
                                                         {"End", "\x1b[4~"},
                                                         {"F1", "\x1bOP"},
                                                         {"F5", "\x1b[15~"},
                                                         {"F12", "\x1b[24~"},
                                                         {"Shift+F12", "\x1b[24;2~"},
                                                         {"Shift+Tab", "\x1b[Z"},
                                                         {"Alt+Y", "\x1by"},
                                                         {"Alt+1",
                                                          "\x1b"
                                                          "1"},
                                                         {"Ctrl+Space", std::string(1, '\0')},
                                                         {"Ctrl+\\", "\x1c"}}}),
                         [](const auto& info) { return std::string(info.param.term); });

TEST(KeyParserFuzz, RandomInputEndsInKeysWithoutAStrayEscape) {
  // Random bytes, with Escape, '[' and the bytes of sequences made likely.
  // Whatever comes, the parser ends with nothing pending, and an Escape key
  // comes only from an Escape byte that nothing followed at once.
  std::mt19937 random(20261222);
  // Repeated characters weigh more: Escape has three of the 30 places and '[' has two. As half of
  // the bytes are drawn from here, about one byte in twenty is an Escape.
  const std::string likely = "\x1b\x1b\x1b[[O~;0123456789ABDPZy\r\x7f\xc3\xe2\x95\x80";
  for (int round = 0; round < 2000; ++round) {
    KeyParser parser;
    KeyParser::TimePoint now{};
    std::string input;
    // Lengths run from 0 to 63, so empty input is covered too.
    const int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i)
      input.push_back(random() % 2 ? likely[random() % likely.size()] : static_cast<char>(random() % 256));
    // All bytes share one time stamp, so no timeout can fall between them; only the tick
    // afterwards settles what is unfinished.
    parser.feed(input, now);
    parser.tick(now + 1s);
    // Checked before the queue is drained: a deadline concerns bytes that are not yet decoded, not
    // events waiting to be fetched.
    EXPECT_FALSE(parser.deadline());
    std::size_t escapes = 0;
    std::size_t loneEscapes = 0;
    while (auto e = parser.next()) {
      // Random bytes can also form F12 sequences or Ctrl+backslash, and the rules below hold for
      // the text of ordinary keys only.
      if (e->kind != KeyEvent::Kind::Key) continue;
      // A key is either one character or a NUL followed by a scan. ASSERT leaves the test at the
      // first breach, which also keeps the index below from reading an empty string.
      ASSERT_FALSE(e->key.empty());
      ASSERT_LE(e->key.size(), 2u);
      if (e->key.size() == 2) {
        ASSERT_EQ(e->key[0], '\0');
      }
      if (e->key == "\x1b") ++escapes;
    }
    // An Escape key needs an Escape byte followed by another Escape or by
    // nothing: count those places in the input.
    for (std::size_t i = 0; i < input.size(); ++i)
      if (input[i] == '\x1b' && (i + 1 == input.size() || input[i + 1] == '\x1b')) ++loneEscapes;
    // An upper bound and not an equality, because an Escape followed by another need not become a
    // key. In "\x1b\x1b[A" the first Escape is such a place, yet the whole input decodes to a
    // single Up, so there are 0 Escape keys against a count of 1.
    EXPECT_LE(escapes, loneEscapes) << "round " << round;
  }
  // A paste of 100 000 bytes: many keys, the parser still answers at once.
  KeyParser parser;
  // The bytes go on from the same generator, so changing the rounds above also changes this paste.
  std::string paste;
  for (int i = 0; i < 100000; ++i) paste.push_back(static_cast<char>(random() % 256));
  parser.feed(paste, KeyParser::TimePoint{});
  parser.tick(KeyParser::TimePoint{} + 1s);
  std::size_t count = 0;
  while (parser.next()) ++count;
  // The bound lies far below the number of bytes on purpose: sequences use up several bytes for
  // one key, and bytes that are not valid UTF-8 give none.
  EXPECT_GT(count, 10000u);
  // Later than the tick, so time does not run backwards. The plain y shows that the long input
  // left no state behind that would swallow the next key or alter it.
  parser.feed("y", KeyParser::TimePoint{} + 2s);
  auto e = parser.next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "y");
}

// Walks one Escape through its life: held back, announced by a deadline, still held 1 ms before
// it, and delivered by the tick that reaches it. The caller is expected to sleep until deadline()
// and then tick, as the key does not appear without a call that carries the new time.
TEST(KeyParserTiming, LoneEscapeWaitsForTheTimeoutThenComesAtOnce) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed("\x1b", t0);
  EXPECT_FALSE(parser.next()) << "a sequence may still follow";
  // deadline() is empty when nothing is pending, so this has to stop the test before the value is
  // read on the next line.
  ASSERT_TRUE(parser.deadline());
  EXPECT_EQ(*parser.deadline(), t0 + KeyParser::kEscapeTimeout);

  parser.tick(t0 + KeyParser::kEscapeTimeout - 1ms);
  EXPECT_FALSE(parser.next());
  // The limit itself counts as expired. A caller that wakes exactly at the deadline therefore gets
  // the key and need not tick a second time.
  parser.tick(t0 + KeyParser::kEscapeTimeout);
  auto e = parser.next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "\x1b");
  EXPECT_FALSE(parser.deadline()) << "nothing left pending";
  // Guards the constant itself. ByteAfterTheTimeoutStartsAfresh relies on it too, since its gap of
  // 100 ms must be longer than the timeout.
  EXPECT_LE(KeyParser::kEscapeTimeout, 50ms) << "Escape must answer at once for a user";
}

// A slow line may split a sequence over several reads, and the parser has to keep the partial
// bytes between calls. No tick is made here: the final 'A' completes the key by itself. A
// kEscapeTimeout shorter than the 10 ms before the '[' would break the sequence apart.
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

// No tick comes between the two feeds, so feed has to compare its own time with the pending Escape
// before it takes the new bytes. If it did not, the three bytes would join into one Up key.
TEST(KeyParserTiming, ByteAfterTheTimeoutStartsAfresh) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed("\x1b", t0);
  parser.feed("[A", t0 + 100ms);  // the Escape key, then '[' and 'A' typed
  std::vector<std::string> got;
  while (auto e = parser.next()) got.push_back(e->key);
  EXPECT_EQ(got, (std::vector<std::string>{"\x1b", "[", "A"}));
}

// Each start is fed once and then left to the clock. Scans 26 and 24 are the PC keys '[' and O, so
// a user who presses Alt with either still gets that key, only after the wait. Two pending Escapes
// come out as two keys.
TEST(KeyParserTiming, UnfinishedInputIsSettledAtTheTimeout) {
  // Escape and '[' or 'O' is Alt with that key; a longer start of a sequence
  // one ignored key; a start of a UTF-8 character nothing.
  const std::pair<std::string, std::vector<std::string>> cases[] = {{"\x1b[", {ext(26)}},
                                                                    {"\x1bO", {ext(24)}},
                                                                    {"\x1b[1;5", {ext(0)}},
                                                                    {"\x1b\x1b", {"\x1b", "\x1b"}},
                                                                    {"\xe2\x95", {}}};
  for (const auto& [bytes, expected] : cases) {
    KeyParser parser;
    const KeyParser::TimePoint t0{};
    parser.feed(bytes, t0);
    parser.tick(t0 + 1s);
    std::vector<std::string> got;
    while (auto e = parser.next()) got.push_back(e->key);
    EXPECT_EQ(got, expected) << "for a start of " << bytes.size() << " bytes";
    EXPECT_FALSE(parser.deadline());
    // A key after the settling proves that the state was reset. With an Escape still remembered,
    // the q would come out as Alt+Q, ext(16), and after half a UTF-8 character it might be lost.
    parser.feed("q", t0 + 2s);
    auto e = parser.next();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, "q");
  }
}

// The same two bytes within one feed are Alt+Y, ext(21), in the tables above; here the 1 ms beyond
// the timeout alone makes them two keys.
TEST(KeyParserTiming, EscapeThenALetterTypedLaterIsTwoKeys) {
  KeyParser parser;
  const KeyParser::TimePoint t0{};
  parser.feed("\x1b", t0);
  parser.feed("y", t0 + KeyParser::kEscapeTimeout + 1ms);
  std::vector<std::string> got;
  while (auto e = parser.next()) got.push_back(e->key);
  EXPECT_EQ(got, (std::vector<std::string>{"\x1b", "y"})) << "a user who types Escape and then Y";
}

// A caller can use an empty deadline as leave to wait without a time limit. After "abc\x1b[A" four
// keys are still queued and there is no deadline, so the queue has to be drained with next()
// before such a wait.
TEST(KeyParserTiming, NothingPendingHasNoDeadline) {
  KeyParser parser;
  EXPECT_FALSE(parser.deadline());
  parser.feed("abc\x1b[A", KeyParser::TimePoint{});
  EXPECT_FALSE(parser.deadline()) << "complete input never makes the wait wake up";
}

}  // namespace
}  // namespace qv
