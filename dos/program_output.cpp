#include "dos/program_output.h"

#include "console/console.h"
#include "console/cp437.h"

namespace qv {

namespace {

// The number of bytes at the end of `text` that start a UTF-8 sequence whose
// continuation bytes have not arrived yet.
std::size_t incompleteTail(std::string_view text) {
  std::size_t back = 0;
  while (back < text.size() && back < 4) {
    auto byte = static_cast<unsigned char>(text[text.size() - 1 - back]);
    ++back;
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t need = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

}  // namespace

void ProgramOutput::putChar(char ch) {
  // The screen takes character 13 as a line end; in text it is a glyph we
  // cannot show, so it stands as an unknown character.
  if (ch == '\r') ch = '?';
  console_.printText(std::string_view(&ch, 1));
}

void ProgramOutput::flushText(bool final) {
  if (pending_.empty()) return;
  std::size_t keep = final ? 0 : incompleteTail(pending_);
  std::string shown = cp437::fromUtf8(std::string_view(pending_).substr(0, pending_.size() - keep));
  pending_.erase(0, pending_.size() - keep);
  for (char ch : shown) putChar(ch);
}

void ProgramOutput::write(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      pending_.push_back(c);
      continue;
    }
    flushText(true);
    if (byte == '\n') {
      console_.endLine();
    } else if (byte == '\r') {
      console_.moveCursor(console_.screen().cursorRow(), 1);
    } else if (byte == '\t') {
      do {
        putChar(' ');
      } while ((console_.screen().cursorCol() - 1) % 8 != 0);
    } else if (byte >= 32 && byte < 127) {
      putChar(c);
    }
  }
  flushText(false);
}

void ProgramOutput::finish() { flushText(true); }

}  // namespace qv
