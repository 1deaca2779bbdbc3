#include "console/shown_quote.h"

#include "console/text_lines.h"

namespace qv {

std::string shown(std::string_view text, std::size_t limit) {
  std::size_t cut = text.size();
  if (cut > limit) {
    cut = limit;
    // Back to the start of the character the cut falls in.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80; ++back) --cut;
  }
  // Every byte shown takes four at most (\xNN), and the closing NUL one.
  std::string out(cut * 4 + 1, '\0');
  showText(text.data(), cut, out.data(), out.size(), kHostBackslash);
  out.resize(out.find('\0'));
  return cut < text.size() ? out + "..." : out;
}

namespace {

// A path's own text: the bytes of a POSIX path as they are; a Windows path's
// UTF-16 as UTF-8, a unit that is half a surrogate pair in the form UTF-8
// does not allow, so that it is shown escaped rather than stop the message.
std::string pathBytes(const std::filesystem::path& path) {
  using Unit = std::filesystem::path::value_type;
  const auto& native = path.native();
  if constexpr (sizeof(Unit) == 1) {
    return std::string(native.begin(), native.end());
  } else {
    std::string out;
    for (std::size_t i = 0; i < native.size(); ++i) {
      unsigned code = static_cast<unsigned>(native[i]);
      if (code >= 0xd800 && code <= 0xdbff && i + 1 < native.size() && native[i + 1] >= 0xdc00 &&
          native[i + 1] <= 0xdfff)
        code = 0x10000 + ((code - 0xd800) << 10) + (static_cast<unsigned>(native[++i]) - 0xdc00);
      appendUtf8(out, code);
    }
    return out;
  }
}

}  // namespace

std::string shown(const std::filesystem::path& path, std::size_t limit) { return shown(pathBytes(path), limit); }

}  // namespace qv
