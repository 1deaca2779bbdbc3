#include "console/shown_quote.h"

#include "console/utf8_text.h"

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

// A path's own text: the bytes of a POSIX path as they are, a Windows
// path's UTF-16 as UTF-8 (half a surrogate pair shown escaped rather than
// stop the message). A template, so that each host compiles its own branch.
template <typename Unit>
std::string ownText(const std::basic_string<Unit>& native) {
  if constexpr (sizeof(Unit) == 1) {
    return std::string(native.begin(), native.end());
  } else {
    return utf8OfUtf16(native.data(), native.size());
  }
}

}  // namespace

std::string shown(const std::filesystem::path& path, std::size_t limit) { return shown(ownText(path.native()), limit); }

}  // namespace qv
