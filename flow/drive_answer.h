// The single-key drive questions: which keys answer them, and the drive an
// answer names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

namespace qv {

// The letters first to last in either case, and the extra keys.
inline std::set<std::uint8_t> driveAnswerKeys(char first, char last, std::initializer_list<std::uint8_t> extra) {
  std::set<std::uint8_t> keys(extra);
  for (char c = first; c <= last; ++c) {
    keys.insert(static_cast<std::uint8_t>(c));
    keys.insert(static_cast<std::uint8_t>(c + ('a' - 'A')));
  }
  return keys;
}

// The upper-case letter of an answer and a colon: 'c' gives C:.
inline std::string driveSpecOf(std::uint8_t letter) {
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - ('a' - 'A') : letter);
  return std::string(1, upper) + ":";
}

}  // namespace qv
