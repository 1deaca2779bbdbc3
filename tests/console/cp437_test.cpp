#include "console/cp437.h"

#include <gtest/gtest.h>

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

TEST(Cp437, TheUpperHalfIsTheCodePagesOwn) {
  struct {
    std::uint8_t code;
    char32_t unicode;
  } const samples[] = {{128, 0x00C7}, {158, 0x20A7}, {169, 0x2310}, {176, 0x2591}, {219, 0x2588}, {224, 0x03B1},
                       {225, 0x00DF}, {236, 0x221E}, {249, 0x2219}, {254, 0x25A0}, {255, 0x00A0}};
  for (const auto& s : samples) {
    EXPECT_EQ(cp437::toCodePoint(s.code), s.unicode) << int(s.code);
    EXPECT_EQ(cp437::fromCodePoint(s.unicode), s.code) << int(s.code);
  }
  for (int code = 0; code < 128; ++code) EXPECT_EQ(cp437::toCodePoint(static_cast<std::uint8_t>(code)), char32_t(code));
  EXPECT_EQ(cp437::fromCodePoint(0x20AC), std::nullopt);  // the euro sign
  EXPECT_EQ(cp437::fromCodePoint(0x1F600), std::nullopt);
  EXPECT_EQ(cp437::displayCodePoint(201), char32_t(0x2554));
  EXPECT_EQ(cp437::displayCodePoint(7), char32_t(' '));
}

TEST(Cp437, FromUtf8DropsWhatCodePage437Lacks) {
  EXPECT_EQ(cp437::fromUtf8("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac 5 \xe2\x95\x94"), "Gr\x81\xe1  5 \xc9");  // € has no code
  EXPECT_EQ(cp437::fromUtf8("a\xff"
                            "b\xe2\x95"
                            "c"),
            "abc");                                  // a bad byte, a cut character
  EXPECT_EQ(cp437::fromUtf8("end\xe2\x95"), "end");  // cut off at the end
  EXPECT_EQ(cp437::fromUtf8(""), "");
  // Over-long forms, surrogates and stray continuation bytes are no characters.
  EXPECT_EQ(cp437::fromUtf8("<\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80\x80>"), "<>");
  EXPECT_EQ(cp437::fromUtf8("\xc3\xa9\x80x"), "\x82x");
  EXPECT_EQ(cp437::fromUtf8(std::string(1000, 'x') + "\xc3\xa9"), std::string(1000, 'x') + "\x82");
}

}  // namespace
}  // namespace qv
