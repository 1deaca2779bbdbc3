#include "console/key_parser.h"

#include <cstring>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace qv {

namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr std::size_t kMaxSequence = 32;

bool isParameter(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameters and intermediates
bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

std::size_t utf8Length(std::uint8_t lead) { return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The scan code of a key named by a letter (CSI and SS3 share them); 0 for none.
std::uint8_t letterScan(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'a': return scan::kUp;  // rxvt's shifted and controlled arrows
    case 'b': return scan::kDown;
    case 'c': return scan::kRight;
    case 'd': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF1 + 1;
    case 'R': return scan::kF1 + 2;
    case 'S': return scan::kF1 + 3;
    default: return 0;
  }
}

}  // namespace

void KeyParser::feed(std::string_view bytes, TimePoint now) {
  for (char c : bytes) {
    // A byte that comes after the timeout does not continue the old sequence.
    tick(now);
    process(static_cast<std::uint8_t>(c));
    lastByte_ = now;
  }
}

void KeyParser::tick(TimePoint now) {
  if (seq_.empty() || now - lastByte_ < kEscapeTimeout) return;
  if (static_cast<std::uint8_t>(seq_[0]) == kEsc) {
    if (seq_.size() == 1) {
      emitCode(kEsc);
    } else if (seq_.size() == 2 && static_cast<std::uint8_t>(seq_[1]) == kEsc) {
      emitCode(kEsc);  // two Escape keys
      emitCode(kEsc);
    } else if (seq_.size() == 2) {
      emitAlt(static_cast<std::uint8_t>(seq_[1]));  // Alt+[ or Alt+O
    } else {
      emitUnknown();
    }
  }
  // An unfinished UTF-8 character is dropped.
  seq_.clear();
  discarding_ = false;
  dropChar_ = false;
}

std::optional<KeyEvent> KeyParser::next() {
  if (ready_.empty()) return std::nullopt;
  KeyEvent event = std::move(ready_.front());
  ready_.pop_front();
  return event;
}

std::optional<KeyParser::TimePoint> KeyParser::deadline() const {
  if (seq_.empty()) return std::nullopt;
  return lastByte_ + kEscapeTimeout;
}

void KeyParser::emitExtended(std::uint8_t scanCode) {
  std::string key(1, '\0');
  key.push_back(static_cast<char>(scanCode));
  emit(std::move(key));
}

void KeyParser::emitAlt(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') {
    emitExtended(altLetterScan(static_cast<char>(byte)));
  } else if (byte >= 'A' && byte <= 'Z') {
    emitExtended(altLetterScan(static_cast<char>(byte)));
  } else if (byte >= '1' && byte <= '9') {
    emitExtended(static_cast<std::uint8_t>(scan::kAlt1 + (byte - '1')));
  } else if (byte == '0') {
    emitExtended(scan::kAlt0);
  } else {
    emitExtended(altOtherScan(static_cast<char>(byte)));
  }
}

void KeyParser::process(std::uint8_t byte) {
  if (seq_.empty()) {
    start(byte);
  } else if (static_cast<std::uint8_t>(seq_[0]) == kEsc) {
    escapeByte(byte);
  } else {
    utf8Byte(byte);
  }
}

void KeyParser::start(std::uint8_t byte) {
  if (byte == kEsc) {
    seq_.assign(1, static_cast<char>(byte));
  } else if (byte == 0x7f || byte == 0x08) {
    emitCode(8);  // Backspace, whichever the terminal sends
  } else if (byte == '\r' || byte == '\n') {
    // LF as well: Enter typed ahead before the screen started went through
    // the terminal's line mode, which turned its CR into LF.
    emitCode(13);
  } else if (byte == 0) {
    emitCode(' ');  // Ctrl+Space: a blank, as on the PC
  } else if (byte == key::kCtrlBackslash) {
    emitEvent(KeyEvent::Kind::SelectDrive);
  } else if (byte < 0x80) {
    emitCode(byte);  // control keys 1..31 and printable ASCII
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    seq_.assign(1, static_cast<char>(byte));
  }
  // Other bytes cannot start a UTF-8 character: dropped.
}

void KeyParser::utf8Byte(std::uint8_t byte) {
  if (!isContinuation(byte)) {
    seq_.clear();  // a broken character is dropped; the byte starts afresh
    dropChar_ = false;
    start(byte);
    return;
  }
  seq_.push_back(static_cast<char>(byte));
  if (seq_.size() < utf8Length(static_cast<std::uint8_t>(seq_[0]))) return;
  if (!dropChar_)
    for (char c : cp437::fromUtf8(seq_)) emitCode(static_cast<std::uint8_t>(c));
  seq_.clear();
  dropChar_ = false;
}

void KeyParser::escapeByte(std::uint8_t byte) {
  if (seq_.size() == 1) {
    if (byte == '[' || byte == 'O' || byte == kEsc) {
      seq_.push_back(static_cast<char>(byte));
      return;
    }
    // Escape and a key at once is that key with Alt, as terminals send it.
    seq_.clear();
    if (byte >= 0xC2 && byte <= 0xF4) {
      emitUnknown();  // Alt with a character beyond ASCII: the character is no key of its own
      start(byte);
      dropChar_ = true;
      return;
    }
    emitAlt(byte);
    return;
  }
  if (seq_.size() == 2 && static_cast<std::uint8_t>(seq_[1]) == kEsc) {
    if (byte == '[' || byte == 'O') {
      seq_.erase(1, 1);  // Alt with a key that sends a sequence: the key
      seq_.push_back(static_cast<char>(byte));
      return;
    }
    // The Escape key, then Escape with this byte.
    emitCode(kEsc);
    seq_.erase(1);
    escapeByte(byte);
    return;
  }

  const bool csi = seq_[1] == '[';
  if (csi && seq_.size() == 2 && byte == '[') {  // the Linux console's ESC [ [ A .. E
    seq_.push_back(static_cast<char>(byte));
    return;
  }
  if (csi && seq_.size() == 3 && seq_[2] == '[') {
    if (byte >= 'A' && byte <= 'E')
      emitExtended(static_cast<std::uint8_t>(scan::kF1 + (byte - 'A')));
    else
      emitUnknown();
    seq_.clear();
    return;
  }

  // rxvt ends a shifted key's sequence with '$' (ESC [ 2 4 $): after digits
  // alone it is that key's final, not an intermediate.
  if (csi && byte == '$' && !discarding_ && seq_.size() > 2 &&
      seq_.find_first_not_of("0123456789", 2) == std::string::npos) {
    seq_.push_back(static_cast<char>(byte));
    decodeCsi();
    seq_.clear();
    return;
  }
  if (isParameter(byte)) {
    if (discarding_) return;
    seq_.push_back(static_cast<char>(byte));
    if (seq_.size() > kMaxSequence) discarding_ = true;
    return;
  }
  if (isFinal(byte)) {
    if (discarding_) {
      emitUnknown();
    } else {
      seq_.push_back(static_cast<char>(byte));
      if (csi)
        decodeCsi();
      else
        decodeSs3();
    }
    seq_.clear();
    discarding_ = false;
    return;
  }
  // A control byte or a non-ASCII byte cannot be part of a sequence: the
  // unfinished sequence is dropped and the byte is a key of its own.
  seq_.clear();
  discarding_ = false;
  start(byte);
}

// seq_ is ESC [ parameters final.
void KeyParser::decodeCsi() {
  const char final = seq_.back();
  const std::string params = seq_.substr(2, seq_.size() - 3);
  // Private sequences are the terminal's reports (mouse, answers), not keys.
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;

  // The first parameter names the key, the second its modifiers (1 + 1 for
  // Shift, + 2 for Alt, + 4 for Ctrl); other modifiers are not told apart.
  int number = 0;
  bool hasNumber = false;
  std::size_t i = 0;
  for (; i < params.size() && params[i] >= '0' && params[i] <= '9'; ++i) {
    number = number * 10 + (params[i] - '0');
    hasNumber = true;
    if (number > 1000) return emitUnknown();
  }
  int modifiers = 0;
  if (i < params.size() && params[i] == ';')
    for (++i; i < params.size() && params[i] >= '0' && params[i] <= '9' && modifiers < 100; ++i)
      modifiers = modifiers * 10 + (params[i] - '0');
  // rxvt marks modifiers by the final: $ Shift, ^ Ctrl, @ both.
  const bool shift = final == '$' || final == '@' || (modifiers > 1 && ((modifiers - 1) & 1) != 0);

  if (final == 'Z' && !hasNumber) return emitExtended(scan::kShiftTab);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (!hasNumber) return emitUnknown();
    switch (number) {
      case 1:
      case 7: emitExtended(scan::kHome); return;
      case 4:
      case 8: emitExtended(scan::kEnd); return;
      case 2: emitExtended(scan::kInsert); return;
      case 3: emitExtended(scan::kDelete); return;
      case 5: emitExtended(scan::kPageUp); return;
      case 6: emitExtended(scan::kPageDown); return;
      case 23: emitExtended(scan::kF11); return;
      case 24: emitEvent(shift ? KeyEvent::Kind::SelectDrive : KeyEvent::Kind::Swap); return;
      default: break;
    }
    if (number >= 11 && number <= 15)
      emitExtended(static_cast<std::uint8_t>(scan::kF1 + number - 11));
    else if (number >= 17 && number <= 21)
      emitExtended(static_cast<std::uint8_t>(scan::kF1 + 5 + number - 17));
    else
      emitUnknown();
    return;
  }
  if (std::uint8_t s = letterScan(final); s != 0)
    emitExtended(s);
  else
    emitUnknown();
}

// seq_ is ESC O, perhaps modifier parameters, final.
void KeyParser::decodeSs3() {
  const char final = seq_.back();
  if (std::uint8_t s = letterScan(final); s != 0) {
    emitExtended(s);
  } else if (final == 'M') {
    emitCode(13);  // keypad Enter in application mode
  } else if (final >= 'p' && final <= 'y') {
    emitCode(static_cast<std::uint8_t>('0' + (final - 'p')));  // keypad digits in application mode
  } else if (const char* keypad = std::strchr("j*k+m-n.o/X=", final); keypad != nullptr && keypad[1] != '\0') {
    emitCode(static_cast<std::uint8_t>(keypad[1]));  // the keypad's other keys in application mode
  } else {
    emitUnknown();
  }
}

}  // namespace qv
