// Shows a program's output bytes on the console at the cursor, the way a DOS
// screen shows them: "\n" and "\r\n" end the line, a lone "\r" goes back to
// column 1, a tab moves to the next multiple of 8, other control bytes are
// dropped and UTF-8 text is shown in code page 437 (characters it lacks are
// dropped). Bytes may arrive in any pieces: a line end or a character split
// between two pieces comes out whole.
#pragma once

#include <string>
#include <string_view>

namespace qv {

class Console;

class ProgramOutput {
 public:
  explicit ProgramOutput(Console& console) : console_(console) {}

  void write(std::string_view bytes);
  // Shows what is still held back (an incomplete character at the very end).
  void finish();

 private:
  void flushText(bool final);
  void putChar(char ch);

  Console& console_;
  std::string pending_;  // bytes of 128..255 not shown yet
};

}  // namespace qv
