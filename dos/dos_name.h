// DOS file names: the 8.3 form, its validity, the shortening of over-long
// names, the 11-byte FCB form and wildcard matching. Pure functions, no I/O:
// the distribution builder uses them as well as the DOS layer.
//
// Rules of this layer (stricter than the DOS kernel where that keeps names
// unambiguous on the host):
//  - a name is up to 8 characters, optionally a dot and up to 3 more;
//  - forbidden: the DOS delimiters " / \ [ ] : < | > + = ; , and control
//    codes 0-31 and 127, as DOS forbids them; also the blank (the FCB form pads
//    with blanks, so "A B" and trailing blanks would be ambiguous) and every
//    byte above 127 (host names are UTF-8, DOS names code page 437; a byte
//    above 127 cannot mean the same on both sides);
//  - "." only as the separator: a second dot, an empty name field or a dot
//    alone (other than the "." and ".." directory entries) is invalid;
//  - the device names CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3 and CLOCK$,
//    with or without an extension, name no file (DOS keeps them for devices);
//  - names are upper case (ASCII letters only).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qv {

// DOS upper case: a to z and nothing else, whatever the user's locale says.
constexpr char dosUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string dosUpper(std::string_view text);
// Equal when upper-cased the DOS way.
bool dosEqualsIgnoringCase(std::string_view a, std::string_view b);

// A drive letter in either case, upper-cased; 0 for anything but A to Z.
constexpr char dosDriveLetter(char c) {
  const char letter = dosUpper(c);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}
// The drive letter of a text that starts with a drive spec ("c:", "C:\QV"),
// upper-cased; 0 when it does not start with a letter A to Z and a colon.
char driveLetterOf(std::string_view text);
// "C:" for 'c' or 'C'.
std::string driveSpecOf(char letter);

// One path element as the DOS layer takes it from a caller.
struct DosElement {
  bool valid = false;
  std::string text;       // upper case, shortened to 8.3, no trailing dot ("README")
  bool wildcard = false;  // holds * or ?
};

// Normalises one element the way MS-DOS reads it: upper-cases, shortens an
// over-long name field to 8 and extension to 3 characters, drops a trailing
// dot. Wildcards are accepted only when `allowWildcards`. "." and ".." are
// not elements of this kind (the caller treats them); they come back invalid.
DosElement normaliseDosElement(std::string_view raw, bool allowWildcards);

// True when `name`, upper-cased, already is a valid 8.3 name without
// wildcards and needs no shortening ("QV_READ.ME", "quenvis1.exe"; not
// "LONGNAME.TXT", "A.B.C", "READ ME", "X*"). The DOS layer shows a host entry
// only when this holds for its name.
bool isValidDosName(std::string_view name);

// The 11-byte FCB form: name field blank-padded to 8, extension to 3; in a
// pattern each * becomes ? to the end of its field and text after it in that
// field is dropped. "." and ".." give ".          " and "..         ".
using FcbName = std::array<char, 11>;
FcbName toFcbName(std::string_view normalisedName);

// DOS wildcard matching over the FCB forms: ? matches any byte including the
// blank padding, every other byte must be equal. Both arguments are
// normalised names (upper case); `pattern` may hold wildcards.
bool dosNameMatches(std::string_view pattern, std::string_view name);

// "QV_READ.ME" -> "QV_READ ME " style listing cell text: the name padded to
// 8, a dot (or a blank when there is no extension), the extension padded to
// 3: always 12 characters. "." and ".." give 8 blanks then the name.
std::string dosListingName(std::string_view normalisedName);

}  // namespace qv
