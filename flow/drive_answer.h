// The single-key drive questions: which keys answer them, and the drive an
// answer names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "dos/dos_name.h"

namespace qv {

// The letters first to last in either case, and the extra keys.
inline std::set<std::uint8_t> driveAnswerKeys(char first, char last, std::initializer_list<std::uint8_t> extra) {
  std::set<std::uint8_t> keys(extra);
  for (char c = first; c <= last; ++c) {
    keys.insert(static_cast<std::uint8_t>(c));
    keys.insert(static_cast<std::uint8_t>(c - 'A' + 'a'));
  }
  return keys;
}

// The upper-case letter of an answer and a colon: 'c' gives C:.
inline std::string driveSpecOfAnswer(std::uint8_t key) { return driveSpecOf(static_cast<char>(key)); }

}  // namespace qv
