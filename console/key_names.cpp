#include "console/key_names.h"
#include "console/pc_keys.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace qv {

namespace {

struct Named {
  std::uint8_t code;
  const char* name;
};

// Ordinary keys without a character of their own.
constexpr std::array<Named, 5> kOrdinary{{{8, "Backspace"}, {9, "Tab"}, {13, "Enter"}, {27, "Escape"}, {32, "Space"}}};

// Extended keys by scan code.
constexpr std::array<Named, 24> kExtended{
    {{59, "F1"},   {60, "F2"},   {61, "F3"},     {62, "F4"},     {63, "F5"},         {64, "F6"},
     {65, "F7"},   {66, "F8"},   {67, "F9"},     {68, "F10"},    {133, "F11"},       {134, "F12"},
     {71, "Home"}, {72, "Up"},   {73, "PgUp"},   {75, "Left"},   {77, "Right"},      {79, "End"},
     {80, "Down"}, {81, "PgDn"}, {82, "Insert"}, {83, "Delete"}, {136, "Shift+F12"}, {15, "Shift+Tab"}}};

// "Alt+Q" for the scan code of Alt+Q, "Alt+1" for Alt+1 (Alt+0 last).
std::optional<std::string> altName(std::uint8_t code) {
  if (const char letter = altLetterOf(code)) return std::string("Alt+") + letter;
  if (code >= scan::kAlt1 && code <= scan::kAlt0)
    return std::string("Alt+") + static_cast<char>(code == scan::kAlt0 ? '0' : '1' + (code - scan::kAlt1));
  return std::nullopt;
}

std::optional<std::uint8_t> altScan(char key) {
  if (const std::uint8_t code = altLetterScan(key)) return code;
  if (key == '0') return scan::kAlt0;
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(scan::kAlt1 + (key - '1'));
  return std::nullopt;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNameBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string ordinary(std::uint8_t code) { return std::string(1, static_cast<char>(code)); }
std::string extended(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// "Code N" and "Scan N", N from 0 to 255.
std::optional<std::uint8_t> numbered(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || !sameNameBlind(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::string keyName(std::string_view key) {
  if (key.empty()) return "(none)";
  const auto code = static_cast<std::uint8_t>(key[0]);
  if (code == 0 && key.size() > 1) {
    const auto scan = static_cast<std::uint8_t>(key[1]);
    for (const Named& n : kExtended)
      if (n.code == scan) return n.name;
    if (std::optional<std::string> alt = altName(scan)) return *alt;
    return "Scan " + std::to_string(scan);
  }
  for (const Named& n : kOrdinary)
    if (n.code == code) return n.name;
  if (code > 32 && code < 127) return ordinary(code);
  if (code >= 1 && code <= 26) return std::string("Ctrl+") + static_cast<char>('A' + code - 1);
  return "Code " + std::to_string(code);
}

std::optional<std::string> keyNamed(std::string_view name) {
  if (name.size() == 1) {
    const auto code = static_cast<std::uint8_t>(name[0]);
    if (code > 32 && code < 127) return ordinary(code);
    return std::nullopt;
  }
  for (const Named& n : kOrdinary)
    if (sameNameBlind(name, n.name)) return ordinary(n.code);
  for (const Named& n : kExtended)
    if (sameNameBlind(name, n.name)) return extended(n.code);
  if (name.size() == 6 && sameNameBlind(name.substr(0, 5), "Ctrl+")) {
    const char c = lower(name[5]);
    if (c >= 'a' && c <= 'z') return ordinary(static_cast<std::uint8_t>(c - 'a' + 1));
    if (c == '[') return ordinary(27);
    return std::nullopt;
  }
  if (name.size() == 5 && sameNameBlind(name.substr(0, 4), "Alt+")) {
    if (std::optional<std::uint8_t> scan = altScan(name[4])) return extended(*scan);
    return std::nullopt;
  }
  if (std::optional<std::uint8_t> code = numbered(name, "Code "); code && *code != 0) return ordinary(*code);
  if (std::optional<std::uint8_t> scan = numbered(name, "Scan ")) return extended(*scan);
  return std::nullopt;
}

std::string swapKey() { return extended(scan::kF12); }
bool isSwapKey(std::string_view key) { return key == swapKey(); }
std::string selectDriveKey() { return extended(scan::kShiftF12); }
bool isSelectDriveKey(std::string_view key) { return key == selectDriveKey(); }

}  // namespace qv
