// A text file a user names (an answers file, an emulator's configuration),
// read line by line as its bytes come, within bounds no real file of its
// kind comes near, so that a file with no end (a device), with no line
// ends, or far too large for what it claims to be is read no further than
// them.
//
// The file is UTF-8, with or without a byte-order mark, or UTF-16 in either
// byte order with its byte-order mark (what Notepad saves as "Unicode");
// lines come as UTF-8, without their end (LF or CR LF). A line holding a
// byte sequence that is no character of its encoding comes marked, with
// where the first one stands, for its reader to name.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/utf8_text.h"

namespace qv {

struct TextBounds {
  std::size_t line = 0;  // bytes of a line (as UTF-8), its end not counted
  std::size_t file = 0;  // bytes of the file
  // What the file is, with its article, for the messages: "an answers file".
  std::string kind;
};

enum class TextEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

struct TextLine {
  std::string_view text;  // UTF-8 (as read, or from UTF-16)
  int number = 0;         // counted from 1
  // The byte of `text` where the first sequence stands that is no
  // character of the file's encoding; npos when there is none.
  std::size_t broken = std::string_view::npos;
};

// The bound that ended a reading.
struct TextBound {
  enum class Kind { Line, File } kind = Kind::Line;
  int line = 0;  // the line that is too long; 0 for the file
};

class TextLines {
 public:
  // `onLine` takes each line as it is complete; false ends the reading.
  TextLines(TextBounds bounds, std::function<bool(const TextLine&)> onLine);

  // Takes the next bytes of the file; false once the reading has ended (on
  // a bound, or because the reader of the lines would have no more).
  bool take(std::string_view bytes);
  // The file has ended: its last line, when it has no line end, and the
  // rest of a character cut short.
  void finish();

  // The bound that ended the reading, if one did.
  const std::optional<TextBound>& bound() const { return bound_; }
  // How many lines were read.
  int lines() const { return number_; }
  TextEncoding encoding() const { return encoding_; }
  const TextBounds& bounds() const { return bounds_; }

 private:
  void decide(std::string_view start);
  void decodeUtf16(std::string_view bytes);
  void append(std::string_view utf8);
  void split(std::string_view utf8);
  bool line(std::string_view text);
  void stop(TextBound bound);

  TextBounds bounds_;
  std::function<bool(const TextLine&)> onLine_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  std::string start_;  // the first bytes, until the encoding is known
  bool decided_ = false;
  std::string partial_;        // the start of a line whose end has not come yet
  std::string decoded_;        // a block of UTF-16 as UTF-8
  unsigned char oddByte_ = 0;  // the first byte of a UTF-16 unit cut by a block
  bool hasOddByte_ = false;
  unsigned highSurrogate_ = 0;  // a UTF-16 high surrogate waiting for its pair
  std::size_t size_ = 0;
  int number_ = 0;
  bool stopped_ = false;
  std::optional<TextBound> bound_;
};

// What a message says of a bound that ended the reading, completing "LINE
// is" or "FILE is": "longer than 4096 bytes, more than any line of an
// answers file holds", "larger than 16 MiB, more than any answers file
// holds".
std::string boundText(const TextBound& bound, const TextBounds& bounds);

// What a message says of a marked line, completing "the line holds": "bytes
// that are not UTF-8 text (\xe9 at byte 12)", "a lone half of a UTF-16
// surrogate pair (at byte 3)".
std::string brokenText(const TextLine& line, TextEncoding encoding);

}  // namespace qv
