#include "disks/iso/iso_names.h"

#include <algorithm>

namespace qv::iso {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isDCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The name and extension fields of an identifier, the version left out.
std::pair<std::string_view, std::string_view> fieldsOf(std::string_view identifier) {
  identifier = identifier.substr(0, identifier.find(';'));
  const auto dot = identifier.find('.');
  if (dot == std::string_view::npos) return {identifier, {}};
  return {identifier.substr(0, dot), identifier.substr(dot + 1)};
}

}  // namespace

bool isDotIdentifier(std::span<const std::uint8_t> identifier) { return identifier.size() == 1 && identifier[0] <= 1; }

std::string dosNameOf(std::string_view name) {
  const auto [base, extension] = fieldsOf(name);
  std::string out(base.substr(0, 8));
  if (!extension.empty()) out += "." + std::string(extension.substr(0, 3));
  if (base.empty()) return {};
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

std::string dosNameOf(std::span<const std::uint8_t> identifier) {
  return dosNameOf(std::string_view(reinterpret_cast<const char*>(identifier.data()), identifier.size()));
}

bool isLevel1Name(std::string_view name, bool directory) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (directory && dot != std::string_view::npos) return false;
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  return std::all_of(base.begin(), base.end(), isDCharacter) &&
         std::all_of(extension.begin(), extension.end(), isDCharacter);
}

std::string identifierOf(std::string_view name, bool directory) {
  if (directory) return std::string(name);
  std::string id(name);
  if (id.find('.') == std::string::npos) id += '.';
  return id + ";1";
}

bool identifierBefore(std::string_view a, std::string_view b) {
  const auto [aBase, aExt] = fieldsOf(a);
  const auto [bBase, bExt] = fieldsOf(b);
  const auto padded = [](std::string_view field, std::size_t at) { return at < field.size() ? field[at] : ' '; };
  const auto compare = [&](std::string_view x, std::string_view y) {
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
      const auto cx = static_cast<unsigned char>(padded(x, i));
      const auto cy = static_cast<unsigned char>(padded(y, i));
      if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
  };
  if (const int c = compare(aBase, bBase); c != 0) return c < 0;
  return compare(aExt, bExt) < 0;
}

}  // namespace qv::iso
