#include "dos/dos_name.h"

#include <cstring>

namespace qv {
namespace {

// Characters a name may hold besides the wildcards.
bool allowedInName(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 127) return false;  // control codes, blank, DEL, bytes above 127
  return std::strchr("\"/\\[]:<|>+=;,.*?", c) == nullptr;
}

// DOS's character devices exist in every directory, whatever extension
// follows, so no file or directory can carry their names.
bool isDeviceName(std::string_view name) {
  for (std::string_view device :
       {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"})
    if (name == device) return true;
  return false;
}

bool isWildcard(char c) { return c == '*' || c == '?'; }

// Checks and upper-cases one field; false on a forbidden character.
bool readField(std::string_view raw, bool allowWildcards, std::string& out, bool& wildcard) {
  for (char c : raw) {
    if (isWildcard(c)) {
      if (!allowWildcards) return false;
      wildcard = true;
    } else if (!allowedInName(c)) {
      return false;
    }
    out.push_back(dosUpper(c));
  }
  return true;
}

}  // namespace

std::string dosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = dosUpper(c);
  return out;
}

bool dosEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (dosUpper(a[i]) != dosUpper(b[i])) return false;
  return true;
}

char driveLetterOf(std::string_view text) { return text.size() >= 2 && text[1] == ':' ? dosDriveLetter(text[0]) : 0; }

std::string driveSpecOf(char letter) { return std::string(1, dosUpper(letter)) + ":"; }

DosElement normaliseDosElement(std::string_view raw, bool allowWildcards) {
  DosElement result;
  const auto dot = raw.find('.');
  const std::string_view namePart = raw.substr(0, dot);
  const std::string_view extPart = dot == std::string_view::npos ? std::string_view{} : raw.substr(dot + 1);
  if (namePart.empty() || extPart.find('.') != std::string_view::npos) return result;

  std::string name, ext;
  bool wildcard = false;
  if (!readField(namePart, allowWildcards, name, wildcard) || !readField(extPart, allowWildcards, ext, wildcard))
    return result;
  // MS-DOS reads past the field limits but keeps no more than 8 and 3.
  if (name.size() > 8) name.resize(8);
  if (ext.size() > 3) ext.resize(3);
  if (isDeviceName(name)) return result;

  result.valid = true;
  result.wildcard = wildcard;
  result.text = ext.empty() ? name : name + "." + ext;
  return result;
}

bool isValidDosName(std::string_view name) {
  const DosElement element = normaliseDosElement(name, false);
  if (!element.valid || element.text.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (dosUpper(name[i]) != element.text[i]) return false;
  return true;
}

FcbName toFcbName(std::string_view name) {
  FcbName fcb;
  fcb.fill(' ');
  if (name == "." || name == "..") {
    for (std::size_t i = 0; i < name.size(); ++i) fcb[i] = '.';
    return fcb;
  }
  const auto dot = name.find('.');
  const auto fill = [&fcb](std::string_view field, std::size_t start, std::size_t width) {
    for (std::size_t i = 0; i < field.size() && i < width; ++i) {
      if (field[i] == '*') {
        for (std::size_t j = i; j < width; ++j) fcb[start + j] = '?';
        return;  // anything after * in this field is ignored
      }
      fcb[start + i] = field[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return fcb;
}

bool dosNameMatches(std::string_view pattern, std::string_view name) {
  const FcbName p = toFcbName(pattern);
  const FcbName n = toFcbName(name);
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

std::string dosListingName(std::string_view name) {
  if (name == "." || name == "..") {
    std::string cell(8, ' ');
    cell += name;
    cell.resize(12, ' ');
    return cell;
  }
  const auto dot = name.find('.');
  std::string cell(name.substr(0, dot));
  cell.resize(8, ' ');
  if (dot == std::string_view::npos) {
    cell += "    ";
  } else {
    std::string ext(name.substr(dot + 1));
    ext.resize(3, ' ');
    cell += '.';
    cell += ext;
  }
  return cell;
}

}  // namespace qv
