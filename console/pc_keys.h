// The codes the PC keyboard delivers: the character codes the installer
// names, and the scan codes of the extended keys (delivered as 0, then the
// scan code). The key decoder, the line entry and the key names of answers
// files all read them from here.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

namespace key {
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kEscape = 27;
// Ctrl+backslash (the control code FS): selects the next removable drive.
constexpr std::uint8_t kCtrlBackslash = 28;
}  // namespace key

namespace scan {
constexpr std::uint8_t kShiftTab = 15;
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;
constexpr std::uint8_t kAlt1 = 120;  // Alt+1..Alt+9 are 120..128, Alt+0 129
constexpr std::uint8_t kAlt0 = 129;
constexpr std::uint8_t kF11 = 133;
constexpr std::uint8_t kF12 = 134;
constexpr std::uint8_t kShiftF12 = 136;
}  // namespace scan

// Alt+letter delivers the scan code of the letter's place on the keyboard:
// the rows from Q, from A and from Z.
inline constexpr std::string_view kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
inline constexpr std::uint8_t kLetterRowScans[] = {16, 30, 44};

// The scan code Alt+letter delivers (either case); 0 for no letter.
constexpr std::uint8_t altLetterScan(char letter) {
  const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (std::size_t row = 0; row < 3; ++row)
    if (const auto at = kLetterRows[row].find(upper); at != std::string_view::npos)
      return static_cast<std::uint8_t>(kLetterRowScans[row] + at);
  return 0;
}

// The upper-case letter whose Alt key delivers `code`; 0 for none.
constexpr char altLetterOf(std::uint8_t code) {
  for (std::size_t row = 0; row < 3; ++row)
    if (code >= kLetterRowScans[row] && code < kLetterRowScans[row] + kLetterRows[row].size())
      return kLetterRows[row][code - kLetterRowScans[row]];
  return 0;
}

// Alt with a key that is no letter or digit delivers the key's scan code, or
// a code of its own (Alt+- 130, Alt+= 131); 0 for a key the PC has no Alt code
// for. `key` is the character the key types without Alt.
constexpr std::uint8_t altOtherScan(char key) {
  switch (key) {
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case ']': return 27;
    case ';': return 39;
    case '\'': return 40;
    case '`': return 41;
    case '\\': return 43;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    case '\r': return 28;
    case '\t': return 165;
    case 0x08:
    case 0x7f: return 14;
    default: return 0;
  }
}

static_assert(altLetterScan('q') == 16 && altLetterScan('A') == 30 && altLetterScan('m') == 50);

}  // namespace qv
