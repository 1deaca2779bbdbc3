#include "disks/fat/fat_names.h"

#include <algorithm>

namespace qv::fat {
namespace {

std::string trimmed(std::span<const std::uint8_t> bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

bool allowedByte(std::uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A field of allowed bytes, then blanks to its end.
bool storableField(std::span<const std::uint8_t> field, bool mayBeEmpty) {
  std::size_t n = field.size();
  while (n > 0 && field[n - 1] == ' ') --n;
  if (n == 0) return mayBeEmpty;
  return std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(n), allowedByte);
}

}  // namespace

StoredName storedNameOf(std::span<const std::uint8_t> entry) {
  StoredName stored{};
  std::copy_n(entry.begin(), stored.size(), stored.begin());
  if (stored[0] == 0x05) stored[0] = 0xE5;
  return stored;
}

bool isDotEntry(const StoredName& stored) {
  static constexpr std::string_view kDot = ".          ";
  static constexpr std::string_view kDotDot = "..         ";
  const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
  return text == kDot || text == kDotDot;
}

std::string displayName(const StoredName& stored) {
  std::string name = trimmed(std::span(stored).first(8));
  const std::string extension = trimmed(std::span(stored).subspan(8));
  if (!extension.empty()) name += "." + extension;
  return name;
}

std::string storedLabel(std::span<const std::uint8_t> bytes) {
  return trimmed(bytes.first(std::min<std::size_t>(11, bytes.size())));
}

std::optional<StoredName> storedNameFor(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string_view::npos)
    return std::nullopt;
  StoredName stored;
  stored.fill(' ');
  const auto upper = [](char c) { return static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
  std::transform(base.begin(), base.end(), stored.begin(), upper);
  std::transform(extension.begin(), extension.end(), stored.begin() + 8, upper);
  return stored;
}

bool isStorableName(const StoredName& stored) {
  return storableField(std::span(stored).first(8), false) && storableField(std::span(stored).subspan(8), true);
}

bool isStorableLabel(std::string_view label) {
  if (label.empty() || label.size() > 11 || label.front() == ' ' || label.back() == ' ') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return c == ' ' || allowedByte(static_cast<std::uint8_t>(c)); });
}

}  // namespace qv::fat
