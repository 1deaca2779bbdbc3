// Code page 437, the character set of the DOS screen, to and from Unicode.
// The table is the program's own, the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::cp437 {

// The Unicode code point of a code page 437 byte. The control codes 0..31
// and 127 give their own (control) code points.
char32_t toCodePoint(std::uint8_t code);

// The code page 437 byte of a Unicode code point; none when the code page
// lacks the character.
std::optional<std::uint8_t> fromCodePoint(char32_t cp);

// The UTF-8 text of one code page 437 byte.
const std::string& toUtf8(std::uint8_t code);

// A plain ASCII stand-in for terminals without UTF-8: ASCII stays itself,
// box-drawing characters become + - |, anything else '?'.
char toAscii(std::uint8_t code);

// The character a cell shows: the byte's own, where control codes show as a
// blank.
char32_t displayCodePoint(std::uint8_t code);

// What a cell shows: the byte's character, where control codes show as a
// blank, in UTF-8 or as its ASCII stand-in.
std::string displayText(std::uint8_t code, bool utf8);

// UTF-8 text as code page 437 bytes. Characters that code page 437 lacks,
// and bytes that are not valid UTF-8, are dropped.
std::string fromUtf8(std::string_view utf8);

// Code page 437 text as UTF-8.
std::string toUtf8(std::string_view text);

}  // namespace qv::cp437
