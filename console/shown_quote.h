// Outside text quoted in a message (a line of a file the user named, the
// value of a setting, a folder's name, an argument): shown by the rule of
// shown_text.h, with the host's own way of showing a backslash, and cut
// short when long, so that no input can reach the terminal as anything but
// text, nor make a message much longer than the bound of its quote.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/shown_text.h"

namespace qv {

// Bytes of outside text a message quotes before it cuts the quote short
// with "...": more than any real line of a file or value of a setting
// holds; and of a path, which may be as long as the host allows (Linux
// takes 4096 bytes, Windows more, but no real one comes near).
inline constexpr std::size_t kShownQuote = 300;
inline constexpr std::size_t kShownPath = 4096;

// How this host shows a backslash: as itself where it separates folders.
inline constexpr Backslash kHostBackslash =
    std::filesystem::path::preferred_separator == '\\' ? Backslash::AsItself : Backslash::Doubled;

// `text` as a message may quote it: cut at the start of a character after
// `limit` bytes at most, "..." after a cut.
std::string shown(std::string_view text, std::size_t limit = kShownQuote);
inline std::string shown(const std::string& text, std::size_t limit = kShownQuote) {
  return shown(std::string_view(text), limit);
}
inline std::string shown(const char* text, std::size_t limit = kShownQuote) {
  return shown(std::string_view(text), limit);
}
// A path, in UTF-8 on every host, in the host's own spelling.
std::string shown(const std::filesystem::path& path, std::size_t limit = kShownPath);

}  // namespace qv
