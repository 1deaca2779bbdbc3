#include "console/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace qv {
namespace {

constexpr std::size_t npos = std::string_view::npos;

using Line = std::tuple<int, std::string, std::size_t>;  // number, text, broken

struct Read {
  std::vector<Line> lines;
  std::optional<TextBound> bound;
  TextEncoding encoding = TextEncoding::Utf8;
};

// The file's bytes in pieces cut at `cuts`.
Read readIn(const std::string& bytes, const std::vector<std::size_t>& cuts, const TextBounds& bounds) {
  Read read;
  TextLines text(bounds, [&read](const TextLine& line) {
    read.lines.emplace_back(line.number, std::string(line.text), line.broken);
    return true;
  });
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    text.take(std::string_view(bytes).substr(at, cut - at));
    at = cut;
  }
  text.take(std::string_view(bytes).substr(at));
  text.finish();
  read.bound = text.bound();
  read.encoding = text.encoding();
  return read;
}

std::string utf16(std::u16string_view text, bool little, bool mark = true) {
  std::string out;
  auto unit = [&](char16_t u) {
    const char low = static_cast<char>(u & 0xff), high = static_cast<char>(u >> 8);
    out += little ? low : high;
    out += little ? high : low;
  };
  if (mark) unit(0xfeff);
  for (char16_t u : text) unit(u);
  return out;
}

struct TextCase {
  const char* what;
  std::string bytes;
  std::vector<Line> lines;
  TextEncoding encoding = TextEncoding::Utf8;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class TextLinesRead : public ::testing::TestWithParam<TextCase> {};

// Whole, and cut into two pieces at every point: the same lines.
TEST_P(TextLinesRead, DecodesAndSplitsTheSameHoweverTheBytesCome) {
  const TextCase& c = GetParam();
  const TextBounds bounds{4096, 1 << 20, "a test file"};
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    const Read read = readIn(c.bytes, {cut}, bounds);
    EXPECT_EQ(read.lines, c.lines) << "cut at " << cut;
    EXPECT_EQ(read.encoding, c.encoding) << "cut at " << cut;
    EXPECT_FALSE(read.bound);
  }
  // A byte at a time.
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < c.bytes.size(); ++i) everyByte.push_back(i);
  EXPECT_EQ(readIn(c.bytes, everyByte, bounds).lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, TextLinesRead,
    ::testing::Values(
        TextCase{"empty", "", {}},
        TextCase{"lines", "key Y\r\n\nkey N", {{1, "key Y", npos}, {2, "", npos}, {3, "key N", npos}}},
        TextCase{"utf8 with mark",
                 "\xef\xbb\xbf[autoexec]\nmount c /x\n",
                 {{1, "[autoexec]", npos}, {2, "mount c /x", npos}}},
        TextCase{"a mark only at the start",
                 "\xef\xbb\xbf"
                 "a\n\xef\xbb\xbf"
                 "b\n",
                 {{1, "a", npos},
                  {2,
                   "\xef\xbb\xbf"
                   "b",
                   npos}}},
        TextCase{"a mark and nothing else", "\xef\xbb\xbf", {}},
        TextCase{"the start of a mark", "\xef\xbb", {{1, "\xef\xbb", 0}}},
        TextCase{"latin-1",
                 "ok\nStra\xdf"
                 "e\n",
                 {{1, "ok", npos},
                  {2,
                   "Stra\xdf"
                   "e",
                   4}}},
        TextCase{"overlong slash", "a\xc0\xaf", {{1, "a\xc0\xaf", 1}}},
        TextCase{"utf8 letters",
                 "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80",
                 {{1, "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", npos}}},
        TextCase{"utf16 little-endian",
                 utf16(u"[autoexec]\r\nmount c C:\\Sp\u00e4\u65e5\n", true),
                 {{1, "[autoexec]", npos}, {2, "mount c C:\\Sp\xc3\xa4\xe6\x97\xa5", npos}},
                 TextEncoding::Utf16LittleEndian},
        TextCase{"utf16 big-endian",
                 utf16(u"key Y\nkey N", false),
                 {{1, "key Y", npos}, {2, "key N", npos}},
                 TextEncoding::Utf16BigEndian},
        TextCase{"utf16 surrogate pair",
                 utf16(u"a\U0001F600b", true),
                 {{1,
                   "a\xf0\x9f\x98\x80"
                   "b",
                   npos}},
                 TextEncoding::Utf16LittleEndian},
        TextCase{"utf16 lone high surrogate",
                 utf16(u"ok\n\xd83d"
                       u"a",
                       true),
                 {{1, "ok", npos},
                  {2,
                   "\xed\xa0\xbd"
                   "a",
                   0}},
                 TextEncoding::Utf16LittleEndian},
        TextCase{"utf16 lone low surrogate",
                 utf16(u"ab\xde00", false),
                 {{1, "ab\xed\xb8\x80", 2}},
                 TextEncoding::Utf16BigEndian},
        TextCase{"utf16 high surrogate at the end",
                 utf16(u"ab\xd83d", true),
                 {{1, "ab\xed\xa0\xbd", 2}},
                 TextEncoding::Utf16LittleEndian},
        TextCase{
            "utf16 odd byte at the end", utf16(u"ab", true) + "c", {{1, "ab\xff", 2}}, TextEncoding::Utf16LittleEndian},
        // Without its mark, UTF-16 is read as UTF-8: NUL bytes in every
        // other place, which the readers of the lines refuse.
        TextCase{"utf16 without a mark", utf16(u"ab", true, false), {{1, std::string("a\0b\0", 4), npos}}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(TextLinesRead, BoundsEndTheReadingWhereverTheBytesAreCut) {
  const TextBounds bounds{8, 64, "a test file"};
  const struct {
    const char* what;
    std::string bytes;
    std::size_t lines;  // read before the bound
    std::optional<TextBound::Kind> bound;
    int boundLine;
  } cases[] = {
      {"longest line", "12345678\r\n12345678", 2, {}, 0},
      {"line one byte longer", "ok\n123456789\nok\n", 1, TextBound::Kind::Line, 2},
      {"line without an end", "ok\n" + std::string(100, 'x'), 1, TextBound::Kind::Line, 2},
      {"line longer in UTF-8 than in UTF-16", utf16(u"\u00e9\u00e9\u00e9\u00e9\u00e9\n", true), 0,
       TextBound::Kind::Line, 1},
      {"largest file", std::string(64 - 8, '\n') + "1234567\n", 57, {}, 0},
      {"file one byte larger", std::string(64, '\n') + "x", 64, TextBound::Kind::File, 0},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      const Read read = readIn(c.bytes, {cut}, bounds);
      EXPECT_EQ(read.lines.size(), c.lines) << c.what << ", cut at " << cut;
      ASSERT_EQ(read.bound.has_value(), c.bound.has_value()) << c.what << ", cut at " << cut;
      if (!c.bound) continue;
      EXPECT_EQ(read.bound->kind, *c.bound) << c.what;
      EXPECT_EQ(read.bound->line, c.boundLine) << c.what;
    }
  }
}

TEST(TextLinesRead, MessagesNameTheBoundAndTheBrokenBytes) {
  const TextBounds bounds{4096, 16u << 20, "an answers file"};
  EXPECT_EQ(boundText({TextBound::Kind::Line, 3}, bounds),
            "longer than 4096 bytes, more than any line of an answers file holds");
  EXPECT_EQ(boundText({TextBound::Kind::File, 0}, bounds), "larger than 16 MiB, more than any answers file holds");
  EXPECT_EQ(boundText({TextBound::Kind::File, 0}, {10, 1 << 10, "an emulator configuration"}),
            "larger than 1 KiB, more than any emulator configuration holds");
  EXPECT_EQ(brokenText({"mount c /Stra\xdf"
                        "e",
                        2, 13},
                       TextEncoding::Utf8),
            "bytes that are not UTF-8 text (\\xdf at byte 14)");
  EXPECT_EQ(brokenText({"a\xe2\x82", 2, 1}, TextEncoding::Utf8),
            "bytes that are not UTF-8 text (\\xe2\\x82 at byte 2)");
  EXPECT_EQ(brokenText({"ab\xed\xa0\xbd", 1, 2}, TextEncoding::Utf16LittleEndian),
            "half of a UTF-16 surrogate pair with no other half (at byte 3)");
  EXPECT_EQ(brokenText({"ab\xff", 1, 2}, TextEncoding::Utf16BigEndian),
            "half a UTF-16 character at the end of the file (at byte 3)");
}

// A reader that wants no more stops the reading there.
TEST(TextLinesRead, StopsWhenTheReaderOfTheLinesDoes) {
  int seen = 0;
  TextLines text({4096, 1 << 20, "a test file"}, [&seen](const TextLine&) { return ++seen < 2; });
  EXPECT_FALSE(text.take("a\nb\nc\nd\n"));
  text.finish();
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(text.bound());
}

}  // namespace
}  // namespace qv
