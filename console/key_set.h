// The keys a question accepts: the installer ignores every other key while
// it asks. A replayed run refuses a key outside the set instead of letting it
// be ignored, and a recorded run leaves such keys out of its answers file.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace qv {

class KeySet {
 public:
  // Any key at all: a wait for "any key", and every read outside a question.
  static KeySet anyKey() { return KeySet(); }
  // The ordinary keys with these codes, and the extended keys with these
  // scan codes.
  static KeySet of(std::set<std::uint8_t> codes, std::set<std::uint8_t> scans = {});
  // What line entry takes: the characters 32..126, Backspace, Left, Escape
  // and Return.
  static KeySet lineEntry();

  bool accepts(std::string_view key) const;
  bool acceptsAnyKey() const { return any_; }
  // The set in key names for a message, runs of three or more characters
  // shortened ("Space to ~"): "Y, y, N, n, Enter, Escape".
  std::string describe() const;

 private:
  KeySet() = default;
  bool any_ = true;
  std::set<std::uint8_t> codes_;
  std::set<std::uint8_t> scans_;
};

}  // namespace qv
