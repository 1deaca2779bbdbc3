#include "console/shown_quote.h"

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

std::string shown(const std::filesystem::path& path, std::size_t limit) {
  const std::u8string name = path.u8string();
  return shown(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), limit);
}

}  // namespace qv
