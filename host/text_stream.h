// An output stream over writeText, for the programs that print with the
// C++ streams: what is written reaches standard output or error a line at
// a time (and when flushed), as the host shows text.
#pragma once

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

#include "host/text_output.h"

namespace qv::host {

class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(int stream) : stream_(stream) {}
  ~TextBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n') sync();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (std::memchr(text, '\n', static_cast<std::size_t>(count))) sync();
    return count;
  }
  int sync() override {
    if (!pending_.empty()) writeText(stream_, pending_.data(), pending_.size());
    pending_.clear();
    return 0;
  }

 private:
  int stream_;
  std::string pending_;
};

// The buffer comes first, so that it is made before the stream that uses it.
class TextStream final : private TextBuffer, public std::ostream {
 public:
  explicit TextStream(int stream) : TextBuffer(stream), std::ostream(static_cast<TextBuffer*>(this)) {}
};

}  // namespace qv::host
