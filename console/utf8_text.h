// Text as the programs hold it, UTF-8, made from code points and from the
// UTF-16 that Windows and Notepad's "Unicode" files speak. Header-only, so
// that the host's files (the environment, paths in messages) make it by the
// same rule as the console.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

// A code point as UTF-8. Half a UTF-16 surrogate pair comes out in the form
// UTF-8 does not allow (ED A0 80 to ED BF BF), so that the text it is in is
// marked (or shown escaped) as any other broken text is.
inline void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// `count` UTF-16 units as UTF-8; an unpaired surrogate as appendUtf8 writes
// one, so that whoever reads the text can tell it and name it.
template <typename Unit>
std::string utf8OfUtf16(const Unit* units, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned code = static_cast<unsigned>(units[i]);
    const unsigned next = i + 1 < count ? static_cast<unsigned>(units[i + 1]) : 0;
    if (code >= 0xd800 && code <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
      code = 0x10000 + ((code - 0xd800) << 10) + (next - 0xdc00);
      ++i;
    }
    appendUtf8(out, code);
  }
  return out;
}

}  // namespace qv
