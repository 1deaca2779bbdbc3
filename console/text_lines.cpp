#include "console/text_lines.h"

#include "console/shown_text.h"

namespace qv {

namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LittleMark = "\xff\xfe";
constexpr std::string_view kUtf16BigMark = "\xfe\xff";

// Where the first sequence of `text` stands that is no valid UTF-8
// character; npos when there is none.
std::size_t firstBroken(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    unsigned code = 0;
    const unsigned n = utf8Character(s + i, text.size() - i, &code);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

}  // namespace

TextLines::TextLines(TextBounds bounds, std::function<bool(const TextLine&)> onLine)
    : bounds_(std::move(bounds)), onLine_(std::move(onLine)) {}

bool TextLines::take(std::string_view bytes) {
  if (stopped_) return false;
  // Only what lies within the bound is read.
  const bool over = bytes.size() > bounds_.file - size_;
  if (over) bytes = bytes.substr(0, bounds_.file - size_);
  size_ += bytes.size();
  if (!decided_) {
    start_.append(bytes);
    // A byte-order mark is three bytes at most; fewer may tell there is none.
    const std::string_view start = start_;
    const bool mayBeMark = kUtf8Mark.starts_with(start) || start == "\xff" || start == "\xfe";
    if (mayBeMark && start.size() < kUtf8Mark.size() && !over) return true;
    decide(start);
    start_.clear();
  } else if (encoding_ == TextEncoding::Utf8) {
    split(bytes);
  } else {
    decodeUtf16(bytes);
  }
  if (over && !stopped_) stop({TextBound::Kind::File, 0});
  return !stopped_;
}

void TextLines::decide(std::string_view start) {
  decided_ = true;
  if (start.starts_with(kUtf8Mark)) {
    split(start.substr(kUtf8Mark.size()));
  } else if (start.starts_with(kUtf16LittleMark)) {
    encoding_ = TextEncoding::Utf16LittleEndian;
    decodeUtf16(start.substr(kUtf16LittleMark.size()));
  } else if (start.starts_with(kUtf16BigMark)) {
    encoding_ = TextEncoding::Utf16BigEndian;
    decodeUtf16(start.substr(kUtf16BigMark.size()));
  } else {
    split(start);
  }
}

void TextLines::decodeUtf16(std::string_view bytes) {
  decoded_.clear();
  const bool little = encoding_ == TextEncoding::Utf16LittleEndian;
  auto unit = [little](unsigned char first, unsigned char second) {
    return little ? first | second << 8u : first << 8u | second;
  };
  auto take = [this](unsigned code) {
    if (highSurrogate_ != 0) {
      if (code >= 0xdc00 && code <= 0xdfff) {
        appendUtf8(decoded_, 0x10000 + ((highSurrogate_ - 0xd800) << 10) + (code - 0xdc00));
        highSurrogate_ = 0;
        return;
      }
      appendUtf8(decoded_, highSurrogate_);
      highSurrogate_ = 0;
    }
    if (code >= 0xd800 && code <= 0xdbff) {
      highSurrogate_ = code;
    } else {
      appendUtf8(decoded_, code);
    }
  };
  std::size_t i = 0;
  if (hasOddByte_ && !bytes.empty()) {
    take(unit(oddByte_, static_cast<unsigned char>(bytes[0])));
    hasOddByte_ = false;
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2)
    take(unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])));
  if (i < bytes.size()) {
    oddByte_ = static_cast<unsigned char>(bytes[i]);
    hasOddByte_ = true;
  }
  split(decoded_);
}

void TextLines::split(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // One byte more than the bound, for the CR of a CR LF end.
    if (partial_.size() + piece.size() > bounds_.line + 1) {
      stop({TextBound::Kind::Line, number_ + 1});
      return;
    }
    if (end == std::string_view::npos) {
      partial_.append(piece);
      return;
    }
    if (partial_.empty()) {
      line(piece);
    } else {
      partial_.append(piece);
      line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
}

bool TextLines::line(std::string_view text) {
  ++number_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // A line within the bound but for its CR LF end.
  if (text.size() > bounds_.line) {
    stop({TextBound::Kind::Line, number_});
    return false;
  }
  if (!onLine_({text, number_, firstBroken(text)})) stopped_ = true;
  return !stopped_;
}

void TextLines::finish() {
  if (stopped_) return;
  if (!decided_) {
    decide(start_);
    start_.clear();
  }
  if (encoding_ != TextEncoding::Utf8) {
    // A file that ends inside a character: its last line is broken there.
    if (highSurrogate_ != 0) appendUtf8(partial_, highSurrogate_);
    if (hasOddByte_) partial_ += '\xff';
    highSurrogate_ = 0;
    hasOddByte_ = false;
  }
  if (!stopped_ && !partial_.empty()) line(partial_);
  partial_.clear();
  stopped_ = true;
}

void TextLines::stop(TextBound bound) {
  bound_ = bound;
  stopped_ = true;
}

std::string boundText(const TextBound& bound, const TextBounds& bounds) {
  if (bound.kind == TextBound::Kind::Line)
    return "longer than " + std::to_string(bounds.line) + " bytes, more than any line of " + bounds.kind + " holds";
  // "an answers file" without its article.
  const std::string kind = bounds.kind.substr(bounds.kind.find(' ') + 1);
  const std::string size = bounds.file % (1u << 20) == 0   ? std::to_string(bounds.file >> 20) + " MiB"
                           : bounds.file % (1u << 10) == 0 ? std::to_string(bounds.file >> 10) + " KiB"
                                                           : std::to_string(bounds.file) + " bytes";
  return "larger than " + size + ", more than any " + kind + " holds";
}

std::string brokenText(const TextLine& line, TextEncoding encoding) {
  const std::string at = "at byte " + std::to_string(line.broken + 1);
  if (encoding != TextEncoding::Utf8) {
    // What the decoder puts for a half of a surrogate pair, or for a file
    // that ends in the middle of a character.
    if (line.text[line.broken] == '\xff') return "half a UTF-16 character at the end of the file (" + at + ")";
    return "half of a UTF-16 surrogate pair with no other half (" + at + ")";
  }
  // The bytes of the broken sequence: up to the next one that could start
  // a character.
  std::size_t end = line.broken + 1;
  while (end < line.text.size() && end - line.broken < 4 && (line.text[end] & 0xc0) == 0x80) ++end;
  char shown[4 * 4 + 1];
  showText(line.text.data() + line.broken, end - line.broken, shown, sizeof shown, Backslash::Doubled);
  return std::string("bytes that are not UTF-8 text (") + shown + " " + at + ")";
}

}  // namespace qv
