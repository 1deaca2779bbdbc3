// How text from outside (a name in an archive or a tree, a line of an
// answers file) is shown on a terminal: valid UTF-8 as it is, so that a name
// such as Straße.txt reads as its author wrote it; the control characters
// (C0, DEL and the C1 controls U+0080 to U+009F), the controls that reorder
// right-to-left text, and every byte that is not part of valid UTF-8 as
// \xNN, so that nothing shown can move the cursor, change the colours, show
// the rest of a line in another order or leave the terminal in the middle
// of a character. A
// backslash is doubled where it is a character of names (POSIX), so that
// an escape cannot be mistaken for a name's own text; where it separates
// the folders of a path (Windows) it is shown as itself, as C:\QV.
//
// Header-only and free of any library: the self-extracting stub, which links
// the C library alone, shows names by the same rule as everything else.
#pragma once

namespace qv {

// How a backslash is shown: doubled, or as itself where it separates folders.
enum class Backslash { Doubled, AsItself };

// The length of the valid UTF-8 character at `s` (of `n` bytes left), and
// its code point in `code`; 0 when the bytes there are no valid character
// (a stray or missing continuation, an overlong form, a surrogate, beyond
// U+10FFFF).
inline unsigned utf8Character(const unsigned char* s, unsigned long n, unsigned* code) {
  unsigned char c = s[0];
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  unsigned length = 0;
  unsigned least = 0;
  unsigned value = 0;
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2, least = 0x80, value = c & 0x1fu;
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3, least = 0x800, value = c & 0x0fu;
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4, least = 0x10000, value = c & 0x07u;
  } else {
    return 0;
  }
  if (n < length) return 0;
  for (unsigned i = 1; i < length; ++i) {
    if ((s[i] & 0xc0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3fu);
  }
  if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code = value;
  return length;
}

// Writes `text` (of `length` bytes) into `out` (of `outSize` bytes, the
// closing NUL included) as it may be shown, stopping before a character
// that does not fit whole. Returns how many bytes of `text` were shown:
// fewer than `length` when `out` was too small.
inline unsigned long showText(const char* text, unsigned long length, char* out, unsigned long outSize,
                              Backslash backslash) {
  static const char kHex[] = "0123456789abcdef";
  if (outSize == 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  unsigned long at = 0;
  unsigned long i = 0;
  while (i < length) {
    unsigned code = 0;
    unsigned n = utf8Character(s + i, length - i, &code);
    // The bidirectional embeddings, overrides and isolates (U+202A to
    // U+202E, U+2066 to U+2069) reorder what a terminal shows after them.
    bool control = n == 0 || code < 0x20 || (code >= 0x7f && code < 0xa0) || (code >= 0x202a && code <= 0x202e) ||
                   (code >= 0x2066 && code <= 0x2069);
    unsigned bytes = n == 0 ? 1 : n;
    if (!control && (code != '\\' || backslash == Backslash::AsItself)) {
      if (at + bytes >= outSize) break;
      for (unsigned k = 0; k < bytes; ++k) out[at++] = static_cast<char>(s[i + k]);
    } else if (code == '\\' && n == 1) {
      if (at + 2 >= outSize) break;
      out[at++] = '\\';
      out[at++] = '\\';
    } else {
      if (at + 4 * bytes >= outSize) break;
      for (unsigned k = 0; k < bytes; ++k) {
        out[at++] = '\\';
        out[at++] = 'x';
        out[at++] = kHex[s[i + k] >> 4];
        out[at++] = kHex[s[i + k] & 15];
      }
    }
    i += bytes;
  }
  out[at] = '\0';
  return i;
}

}  // namespace qv
