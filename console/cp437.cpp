#include "console/cp437.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace qv::cp437 {

namespace {

// An iconv descriptor that closes itself.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no iconv converter from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Decodes the first character of well-formed UTF-8 (the converter's output).
char32_t firstCodePoint(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra && i < static_cast<int>(utf8.size()); ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return cp;
}

struct Table {
  std::array<std::string, 256> utf8;
  std::array<char32_t, 256> codePoint{};
};

Table buildTable() {
  Table table;
  Converter conv("UTF-8", "CP437");
  for (int code = 0; code < 256; ++code) {
    char in = static_cast<char>(code);
    char out[8] = {};
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    if (iconv(conv.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      table.utf8[code] = "?";  // glibc maps every byte; this is only a guard
    } else {
      table.utf8[code].assign(out, static_cast<std::size_t>(outPtr - out));
    }
    table.codePoint[code] = firstCodePoint(table.utf8[code]);
  }
  return table;
}

const Table& table() {
  static const Table cached = buildTable();
  return cached;
}

bool isControl(std::uint8_t code) { return code < 32 || code == 127; }

// Length of the bad stretch at `p`: the byte itself and the continuation
// bytes that belong to it, so one broken character is dropped as one.
std::size_t badSequenceLength(const char* p, std::size_t left) {
  std::size_t n = 1;
  while (n < left && n < 4 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

char32_t toCodePoint(std::uint8_t code) { return table().codePoint[code]; }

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

std::string displayText(std::uint8_t code, bool utf8) {
  if (isControl(code)) return " ";
  return utf8 ? toUtf8(code) : std::string(1, toAscii(code));
}

std::string fromUtf8(std::string_view utf8) {
  Converter conv("CP437", "UTF-8");
  std::string result;
  char* in = const_cast<char*>(utf8.data());  // iconv's signature; the input is not written
  std::size_t inLeft = utf8.size();
  char buffer[256];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(conv.get(), &in, &inLeft, &out, &outLeft);
    result.append(buffer, static_cast<std::size_t>(out - buffer));
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EILSEQ) {
      const std::size_t skip = badSequenceLength(in, inLeft);
      in += skip;
      inLeft -= skip;
      continue;
    }
    break;  // EINVAL: a character cut off at the end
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
