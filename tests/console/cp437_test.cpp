#include "console/cp437.h"

#include <gtest/gtest.h>

#include "console/terminal_console.h"

namespace qv {
namespace {

TEST(Cp437, DoubleLineBoxCharactersAreTheUnicodeOnes) {
  struct {
    std::uint8_t code;
    char32_t unicode;
    const char* utf8;
  } const box[] = {{201, 0x2554, "╔"}, {205, 0x2550, "═"}, {187, 0x2557, "╗"},
                   {186, 0x2551, "║"}, {200, 0x255A, "╚"}, {188, 0x255D, "╝"}};
  for (const auto& b : box) {
    EXPECT_EQ(cp437::toCodePoint(b.code), b.unicode) << int(b.code);
    EXPECT_EQ(cp437::toUtf8(b.code), b.utf8) << int(b.code);
  }
}

TEST(Cp437, AsciiStandInsForTerminalsWithoutUtf8) {
  EXPECT_EQ(cp437::toAscii('A'), 'A');
  EXPECT_EQ(cp437::toAscii(' '), ' ');
  EXPECT_EQ(cp437::toAscii(205), '-');
  EXPECT_EQ(cp437::toAscii(196), '-');
  EXPECT_EQ(cp437::toAscii(186), '|');
  EXPECT_EQ(cp437::toAscii(179), '|');
  for (std::uint8_t corner : {201, 187, 200, 188, 218, 197}) EXPECT_EQ(cp437::toAscii(corner), '+') << int(corner);
  EXPECT_EQ(cp437::toAscii(130), '?');  // é
  EXPECT_EQ(cp437::toAscii(219), '?');  // full block
  EXPECT_EQ(cp437::toAscii(255), ' ');  // no-break space
}

TEST(Cp437, ControlCodesShowAsBlanks) {
  for (std::uint8_t code : {0, 7, 13, 27, 31, 127}) {
    EXPECT_EQ(cp437::displayText(code, true), " ") << int(code);
    EXPECT_EQ(cp437::displayText(code, false), " ") << int(code);
  }
  EXPECT_EQ(cp437::displayText(201, true), "╔");
  EXPECT_EQ(cp437::displayText(201, false), "+");
}

TEST(Cp437, EveryPrintableByteSurvivesTheRoundTrip) {
  std::string all;
  for (int code = 32; code < 256; ++code) all.push_back(static_cast<char>(code));
  const std::string utf8 = cp437::toUtf8(all);
  EXPECT_EQ(cp437::fromUtf8(utf8), all);
  // 256 distinct characters: no two bytes share a glyph.
  for (int a = 32; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b)
      ASSERT_NE(cp437::toCodePoint(static_cast<std::uint8_t>(a)), cp437::toCodePoint(static_cast<std::uint8_t>(b)))
          << a << " " << b;
}

TEST(Cp437, FromUtf8DropsWhatCodePage437Lacks) {
  EXPECT_EQ(cp437::fromUtf8("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac 5 \xe2\x95\x94"), "Gr\x81\xe1  5 \xc9");  // € has no code
  EXPECT_EQ(cp437::fromUtf8("a\xff"
                            "b\xe2\x95"
                            "c"),
            "abc");                                  // a bad byte, a cut character
  EXPECT_EQ(cp437::fromUtf8("end\xe2\x95"), "end");  // cut off at the end
  EXPECT_EQ(cp437::fromUtf8(""), "");
  EXPECT_EQ(cp437::fromUtf8(std::string(1000, 'x') + "\xc3\xa9"), std::string(1000, 'x') + "\x82");
}

TEST(TerminalColours, DosColoursInCgaOrder) {
  // black, blue, green, cyan, red, magenta, brown, grey -> ANSI numbers
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int dos = 0; dos < 8; ++dos) {
    EXPECT_EQ(ansiColour(dos), expected[dos]) << dos;
    EXPECT_EQ(ansiColour(dos + 8), expected[dos]) << "bright " << dos;
  }
}

}  // namespace
}  // namespace qv
