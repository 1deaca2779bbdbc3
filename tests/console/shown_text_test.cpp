#include "console/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "console/shown_quote.h"

namespace qv {
namespace {

std::string shownOf(const std::string& text, unsigned long room = 256, Backslash backslash = Backslash::Doubled) {
  std::string out(room, '?');
  showText(text.data(), text.size(), out.data(), room, backslash);
  return out.c_str();
}

struct ShownCase {
  const char* what;
  std::string text;
  std::string shown;
  Backslash backslash = Backslash::Doubled;
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.what; }

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, KeepsUtf8AndEscapesControlsAndInvalidBytes) {
  EXPECT_EQ(shownOf(GetParam().text, 256, GetParam().backslash), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownText,
    ::testing::Values(
        ShownCase{"ascii", "QVDATA/A.TXT", "QVDATA/A.TXT"},
        // ß is C3 9F: its second byte is no C1 control.
        ShownCase{"latin",
                  "Stra\xc3\x9f"
                  "e.txt",
                  "Stra\xc3\x9f"
                  "e.txt"},
        ShownCase{"letters of every length", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                  "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        ShownCase{"last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        ShownCase{"c0 and del", std::string("a\x1b[2J\x07\x7f\n\t", 9) + '\0', "a\\x1b[2J\\x07\\x7f\\x0a\\x09\\x00"},
        ShownCase{"backslash", "A\\B", "A\\\\B"},
        // Where it separates folders, as a Windows path shows it.
        ShownCase{"backslash as a separator", "C:\\dist-t\\\x1b", "C:\\dist-t\\\\x1b", Backslash::AsItself},
        ShownCase{"c1 controls as utf-8",
                  "\xc2\x80x\xc2\x9b"
                  "1m\xc2\x9f",
                  "\\xc2\\x80x\\xc2\\x9b1m\\xc2\\x9f"},
        ShownCase{"first letter after the c1 controls", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
        // The controls that reorder what follows them (a right-to-left
        // override makes "/tmp/<RLO>gnp.exe" read as "/tmp/exe.png"); the
        // letters of right-to-left scripts and their neighbours stay.
        ShownCase{"right-to-left override", "/tmp/\xe2\x80\xaegnp.exe", "/tmp/\\xe2\\x80\\xaegnp.exe"},
        ShownCase{"embeddings overrides and isolates",
                  "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
                  "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad\\xe2\\x81\\xa6\\xe2\\x81\\xa7"
                  "\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        ShownCase{"hebrew and the characters beside the controls",
                  "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\xa9\xe2\x81\xaa",
                  "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\xa9\xe2\x81\xaa"},
        ShownCase{"lone bytes of latin-1",
                  "Stra\xdf"
                  "e",
                  "Stra\\xdfe"},
        ShownCase{"stray continuation",
                  "\x9f"
                  "e",
                  "\\x9fe"},
        ShownCase{"cut short at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
        ShownCase{"missing continuation", "\xe2(\xa1", "\\xe2(\\xa1"},
        ShownCase{"overlong slash and nul", "\xc0\xaf\xe0\x80\xaf\xc1\x80", "\\xc0\\xaf\\xe0\\x80\\xaf\\xc1\\x80"},
        ShownCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        ShownCase{"beyond unicode", "\xf4\x90\x80\x80\xf8", "\\xf4\\x90\\x80\\x80\\xf8"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = c == ' ' || c == '-' ? '_' : c;
      return name;
    });

TEST(ShownText, StopsBeforeACharacterThatDoesNotFitWhole) {
  const std::string text = "ab\xc3\x9f\x1b";
  EXPECT_EQ(shownOf(text, 3), "ab");
  EXPECT_EQ(shownOf(text, 4), "ab");
  EXPECT_EQ(shownOf(text, 5), "ab\xc3\x9f");
  EXPECT_EQ(shownOf(text, 8), "ab\xc3\x9f");
  EXPECT_EQ(shownOf(text, 9), "ab\xc3\x9f\\x1b");
  char out[8];
  EXPECT_EQ(showText(text.data(), text.size(), out, sizeof out, Backslash::Doubled), 4u);
  EXPECT_EQ(showText(text.data(), text.size(), out, 0, Backslash::Doubled), 0u);
}

// A quote in a message: shown by the same rule, cut short after its bound
// at the start of a character, so that a line of a megabyte shows as one
// of a few hundred bytes.
TEST(ShownQuote, IsCutAtTheStartOfACharacterAfterItsBound) {
  const struct {
    const char* what;
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"short", "mount c /srv", 20, "mount c /srv"},
      {"exactly the bound", "abcde", 5, "abcde"},
      {"one byte more", "abcdef", 5, "abcde..."},
      {"cut inside a character", "abcd\xc3\x9f", 5, "abcd..."},
      {"cut inside a broken character", "abcd\xc3\xff", 5, "abcd\\xc3..."},
      {"escapes count as one byte of the quote", "\x1b\x1b\x1b\x1b", 2, "\\x1b\\x1b..."},
      {"nul bytes", std::string("a\0b", 3), 20, "a\\x00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.text, c.limit), c.shown) << c.what;
  const std::string line(1 << 20, '\x1b');
  const std::string quote = shown(line);
  EXPECT_EQ(quote.size(), kShownQuote * 4 + 3);
  EXPECT_EQ(quote.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace qv
