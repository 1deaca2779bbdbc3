#include "console/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string shownOf(const std::string& text, unsigned long room = 256) {
  std::string out(room, '?');
  showText(text.data(), text.size(), out.data(), room);
  return out.c_str();
}

struct ShownCase {
  const char* what;
  std::string text;
  std::string shown;
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.what; }

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, KeepsUtf8AndEscapesControlsAndInvalidBytes) { EXPECT_EQ(shownOf(GetParam().text), GetParam().shown); }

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
        ShownCase{"c1 controls as utf-8",
                  "\xc2\x80x\xc2\x9b"
                  "1m\xc2\x9f",
                  "\\xc2\\x80x\\xc2\\x9b1m\\xc2\\x9f"},
        ShownCase{"first letter after the c1 controls", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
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
  EXPECT_EQ(showText(text.data(), text.size(), out, sizeof out), 4u);
  EXPECT_EQ(showText(text.data(), text.size(), out, 0), 0u);
}

}  // namespace
}  // namespace qv
