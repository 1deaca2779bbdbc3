// Text as a file saved as UTF-16 with its byte-order mark, for the targets
// that read what editors save. Written here on its own, not with the
// program's own decoder, so that it checks that decoder too.
#pragma once

#include <string>
#include <string_view>

namespace qv::fuzz {

// `utf8` (valid UTF-8) as UTF-16 in either byte order, its mark first.
inline std::string utf16Text(std::string_view utf8, bool littleEndian) {
  std::string out;
  auto unit = [&out, littleEndian](unsigned u) {
    out += static_cast<char>(littleEndian ? u & 0xff : u >> 8);
    out += static_cast<char>(littleEndian ? u >> 8 : u & 0xff);
  };
  unit(0xfeff);
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned c = s[i];
    const unsigned length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    unsigned code = length == 1 ? c : c & (0x7fu >> length);
    for (unsigned k = 1; k < length && i + k < utf8.size(); ++k) code = code << 6 | (s[i + k] & 0x3fu);
    i += length;
    if (code >= 0x10000) {
      unit(0xd800 + ((code - 0x10000) >> 10));
      unit(0xdc00 + ((code - 0x10000) & 0x3ff));
    } else {
      unit(code);
    }
  }
  return out;
}

}  // namespace qv::fuzz
