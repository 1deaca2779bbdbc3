#include "console/key_set.h"

#include <vector>

#include "console/key_names.h"
#include "console/pc_keys.h"

namespace qv {

KeySet KeySet::of(std::set<std::uint8_t> codes, std::set<std::uint8_t> scans) {
  KeySet set;
  set.any_ = false;
  set.codes_ = std::move(codes);
  set.scans_ = std::move(scans);
  return set;
}

KeySet KeySet::lineEntry() {
  std::set<std::uint8_t> codes{key::kBackspace, key::kReturn, key::kEscape};
  for (std::uint8_t c = 32; c <= 126; ++c) codes.insert(c);
  return of(std::move(codes), {scan::kLeft});
}

bool KeySet::accepts(std::string_view key) const {
  if (any_) return true;
  if (key.empty()) return false;
  const auto code = static_cast<std::uint8_t>(key[0]);
  if (code == 0) return key.size() > 1 && scans_.contains(static_cast<std::uint8_t>(key[1]));
  return codes_.contains(code);
}

std::string KeySet::describe() const {
  if (any_) return "any key";
  std::vector<std::string> names;
  // Named keys first, then the characters in runs, then the extended keys.
  std::vector<std::uint8_t> characters;
  for (std::uint8_t code : codes_) {
    if (code >= 32 && code <= 126) {
      characters.push_back(code);
    } else {
      names.push_back(keyName(std::string(1, static_cast<char>(code))));
    }
  }
  for (std::size_t i = 0; i < characters.size();) {
    std::size_t j = i;
    while (j + 1 < characters.size() && characters[j + 1] == characters[j] + 1) ++j;
    auto name = [&](std::size_t k) { return keyName(std::string(1, static_cast<char>(characters[k]))); };
    if (j - i >= 2) {
      names.push_back(name(i) + " to " + name(j));
    } else {
      for (std::size_t k = i; k <= j; ++k) names.push_back(name(k));
    }
    i = j + 1;
  }
  for (std::uint8_t scan : scans_) names.push_back(keyName(std::string(1, '\0') + static_cast<char>(scan)));
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace qv
