#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/utf8_text.h"

namespace qv::cp437 {

namespace {

// The upper half of code page 437 as Unicode: accented letters, box drawing,
// Greek and mathematical signs. The lower half is ASCII, and its control
// codes stand for themselves.
constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128..135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136..143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144..151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152..159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160..167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168..175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176..183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184..191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192..199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200..207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208..215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216..223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224..231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232..239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240..247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248..255
};

constexpr char32_t codePointOf(int code) { return code < 128 ? static_cast<char32_t>(code) : kUpperHalf[code - 128]; }

struct Table {
  std::array<std::string, 256> utf8;
  // The upper half by code point, for the way back.
  std::array<std::pair<char32_t, std::uint8_t>, 128> byCodePoint{};
};

Table buildTable() {
  Table table;
  for (int code = 0; code < 256; ++code) appendUtf8(table.utf8[code], codePointOf(code));
  for (int i = 0; i < 128; ++i) table.byCodePoint[i] = {kUpperHalf[i], static_cast<std::uint8_t>(128 + i)};
  std::sort(table.byCodePoint.begin(), table.byCodePoint.end());
  return table;
}

const Table& table() {
  static const Table cached = buildTable();
  return cached;
}

bool isControl(std::uint8_t code) { return code < 32 || code == 127; }

// Decodes one UTF-8 character at the start of `text`. Returns the bytes it
// took and sets `cp`; a bad stretch (a stray byte, a cut or over-long
// character, a surrogate) is taken whole with its continuation bytes and gives
// no character, so that one broken character is dropped as one.
std::size_t decodeUtf8(std::string_view text, std::optional<char32_t>& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  cp.reset();
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    extra = 1, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3, value = lead & 0x07, least = 0x10000;
  }
  // A bad lead byte takes the continuation bytes after it, up to a
  // character's longest length.
  const std::size_t limit = extra != 0 ? extra + 1 : 4;
  std::size_t n = 1;
  while (n < text.size() && n < limit && (byte(n) & 0xC0) == 0x80) {
    value = (value << 6) | (byte(n) & 0x3F);
    ++n;
  }
  if (extra != 0 && n == limit && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) cp = value;
  return n;
}

}  // namespace

char32_t toCodePoint(std::uint8_t code) { return codePointOf(code); }

std::optional<std::uint8_t> fromCodePoint(char32_t cp) {
  if (cp < 128) return static_cast<std::uint8_t>(cp);
  const auto& index = table().byCodePoint;
  const auto at = std::lower_bound(index.begin(), index.end(), std::pair<char32_t, std::uint8_t>{cp, 0});
  if (at == index.end() || at->first != cp) return std::nullopt;
  return at->second;
}

const std::string& toUtf8(std::uint8_t code) { return table().utf8[code]; }

char toAscii(std::uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  const char32_t cp = toCodePoint(code);
  if (cp == 0x00A0) return ' ';
  if (cp == 0x2500 || cp == 0x2550) return '-';
  if (cp == 0x2502 || cp == 0x2551) return '|';
  if (cp >= 0x2500 && cp <= 0x257F) return '+';
  return '?';
}

char32_t displayCodePoint(std::uint8_t code) { return isControl(code) ? U' ' : toCodePoint(code); }

std::string displayText(std::uint8_t code, bool utf8) {
  if (isControl(code)) return " ";
  return utf8 ? toUtf8(code) : std::string(1, toAscii(code));
}

std::string fromUtf8(std::string_view utf8) {
  std::string result;
  while (!utf8.empty()) {
    std::optional<char32_t> cp;
    utf8.remove_prefix(decodeUtf8(utf8, cp));
    if (!cp) continue;
    if (const std::optional<std::uint8_t> code = fromCodePoint(*cp)) result.push_back(static_cast<char>(*code));
  }
  return result;
}

std::string toUtf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) result += toUtf8(static_cast<std::uint8_t>(c));
  return result;
}

}  // namespace qv::cp437
