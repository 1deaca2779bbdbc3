#include "host/windows_names.h"

#include <string.h>

namespace qv {
namespace {

bool sameLetters(const char* name, unsigned long length, const char* device) {
  if (strlen(device) != length) return false;
  for (unsigned long i = 0; i < length; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != device[i]) return false;
  }
  return true;
}

// The digits that follow COM and LPT: 0 to 9, and the superscripts one to
// three, which Windows takes for the same ports (¹ ² ³ in UTF-8).
bool isPortDigit(const char* digit, unsigned long length) {
  if (length == 1) return digit[0] >= '0' && digit[0] <= '9';
  static const char* const kSuperscripts[] = {"\xc2\xb9", "\xc2\xb2", "\xc2\xb3"};
  for (const char* s : kSuperscripts) {
    if (length == 2 && memcmp(digit, s, 2) == 0) return true;
  }
  return false;
}

}  // namespace

unsigned long windowsDeviceLength(const char* name, unsigned long length) {
  unsigned long stem = 0;
  while (stem < length && name[stem] != '.') ++stem;
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (sameLetters(name, stem, device)) return stem;
  }
  if (stem >= 4 && (sameLetters(name, 3, "COM") || sameLetters(name, 3, "LPT")) && isPortDigit(name + 3, stem - 3)) {
    return stem;
  }
  return 0;
}

WindowsNameProblem windowsNameProblem(const char* name, unsigned long length) {
  for (unsigned long i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '\\') return WindowsNameProblem::Backslash;
    if (c == ':') return WindowsNameProblem::Colon;
    if (c < 0x20 || strchr("<>\"|?*", c)) return WindowsNameProblem::Character;
  }
  if (length > 0 && (name[length - 1] == '.' || name[length - 1] == ' ')) {
    return WindowsNameProblem::TrailingDotOrBlank;
  }
  return windowsDeviceLength(name, length) > 0 ? WindowsNameProblem::Device : WindowsNameProblem::None;
}

}  // namespace qv
