#include "console/console_key_event.h"

#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace qv {

namespace {

using namespace console_key;

KeyEvent code(std::uint8_t c) { return {KeyEvent::Kind::Key, std::string(1, static_cast<char>(c))}; }
KeyEvent extended(std::uint8_t scanCode) {
  return {KeyEvent::Kind::Key, std::string{'\0', static_cast<char>(scanCode)}};
}

std::optional<std::uint8_t> cursorScan(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case kUp: return scan::kUp;
    case kDown: return scan::kDown;
    case kLeft: return scan::kLeft;
    case kRight: return scan::kRight;
    case kHome: return scan::kHome;
    case kEnd: return scan::kEnd;
    case kPageUp: return scan::kPageUp;
    case kPageDown: return scan::kPageDown;
    case kInsert: return scan::kInsert;
    case kDelete: return scan::kDelete;
    default: return std::nullopt;
  }
}

// What a typed character delivers: its code page 437 code, Ctrl+\ the
// drive selection.
std::optional<KeyEvent> typed(char16_t character) {
  if (character == 0 || (character >= 0xD800 && character <= 0xDFFF))
    return std::nullopt;  // none, or beyond the code page
  if (character == key::kCtrlBackslash) return KeyEvent{KeyEvent::Kind::SelectDrive, {}};
  if (character == 0x7F) return code(key::kBackspace);
  const std::optional<std::uint8_t> c = cp437::fromCodePoint(character);
  if (!c) return std::nullopt;
  return code(*c);
}

std::optional<KeyEvent> translate(const ConsoleKeyEvent& event) {
  const bool alt = (event.controlKeys & (kLeftAlt | kRightAlt)) != 0;
  const bool ctrl = (event.controlKeys & (kLeftCtrl | kRightCtrl)) != 0;
  const bool shift = (event.controlKeys & kShift) != 0;
  // Alt with Ctrl is AltGr on many keyboards: it types characters.
  const bool altKey = alt && !ctrl;
  const std::uint16_t vk = event.virtualKey;

  // A character composed on the keypad with Alt held down arrives with the
  // release of Alt; every other release is nothing.
  if (!event.keyDown) return vk == kMenu ? typed(event.character) : std::nullopt;

  // The keypad's keys with Alt held down compose a character: no keys of
  // their own (with Num Lock off they come as the cursor keys, but not as the
  // grey ones).
  const bool keypad = (vk >= kNumpad0 && vk <= kNumpad0 + 9) || (cursorScan(vk) && !(event.controlKeys & kEnhanced));
  if (altKey && keypad) return std::nullopt;

  if (const std::optional<std::uint8_t> s = cursorScan(vk)) return extended(*s);
  if (vk >= kF1 && vk < kF1 + 10) return extended(static_cast<std::uint8_t>(scan::kF1 + (vk - kF1)));
  switch (vk) {
    case kShiftKey:
    case kControl:
    case kMenu: return std::nullopt;
    case kF11: return extended(scan::kF11);
    case kF12: return KeyEvent{shift ? KeyEvent::Kind::SelectDrive : KeyEvent::Kind::Swap, {}};
    case kReturn: return altKey ? extended(altOtherScan('\r')) : code(key::kReturn);
    case kBack: return altKey ? extended(altOtherScan('\b')) : code(key::kBackspace);
    case kTab: return shift ? extended(scan::kShiftTab) : altKey ? extended(altOtherScan('\t')) : code('\t');
    case kEscape: return code(key::kEscape);
    case kSpace:
      if (!altKey) return code(' ');  // Ctrl+Space too, as on the PC
      break;
    default: break;
  }
  if (altKey) {
    if (vk >= 'A' && vk <= 'Z') return extended(altLetterScan(static_cast<char>(vk)));
    if (vk >= '1' && vk <= '9') return extended(static_cast<std::uint8_t>(scan::kAlt1 + (vk - '1')));
    if (vk == '0') return extended(scan::kAlt0);
    // Any other key with Alt: its own Alt code, or a key no question takes.
    const char16_t c = event.character;
    return extended(c > 0 && c < 0x80 ? altOtherScan(static_cast<char>(c)) : 0);
  }
  return typed(event.character);
}

}  // namespace

void translateKeyEvent(const ConsoleKeyEvent& event, std::vector<KeyEvent>& out) {
  const std::optional<KeyEvent> key = translate(event);
  if (!key) return;
  for (int i = 0; i < (event.repeatCount > 1 ? event.repeatCount : 1); ++i) out.push_back(*key);
}

}  // namespace qv
