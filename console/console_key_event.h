// The key events of the Windows console, as its input records carry them,
// and the PC keys they stand for. Kept free of any platform header, so that
// the rules are the same, and tested, everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "console/key_parser.h"

namespace qv {

struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // UTF-16; 0 for a key that types none
  std::uint32_t controlKeys = 0;
};

// The values the console uses, for the keys and states this program reads.
namespace console_key {
constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;
constexpr std::uint32_t kShift = 0x0010;
constexpr std::uint32_t kEnhanced = 0x0100;  // the grey keys beside the keypad

constexpr std::uint16_t kBack = 0x08;
constexpr std::uint16_t kTab = 0x09;
constexpr std::uint16_t kReturn = 0x0D;
constexpr std::uint16_t kShiftKey = 0x10;
constexpr std::uint16_t kControl = 0x11;
constexpr std::uint16_t kMenu = 0x12;  // Alt
constexpr std::uint16_t kEscape = 0x1B;
constexpr std::uint16_t kSpace = 0x20;
constexpr std::uint16_t kPageUp = 0x21;
constexpr std::uint16_t kPageDown = 0x22;
constexpr std::uint16_t kEnd = 0x23;
constexpr std::uint16_t kHome = 0x24;
constexpr std::uint16_t kLeft = 0x25;
constexpr std::uint16_t kUp = 0x26;
constexpr std::uint16_t kRight = 0x27;
constexpr std::uint16_t kDown = 0x28;
constexpr std::uint16_t kInsert = 0x2D;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t kNumpad0 = 0x60;  // ..kNumpad9 0x69
constexpr std::uint16_t kF1 = 0x70;       // ..F12 0x7B
constexpr std::uint16_t kF11 = 0x7A;
constexpr std::uint16_t kF12 = 0x7B;
}  // namespace console_key

// Appends the keys one event delivers (as many as its repeat count says):
// PC keys as the key decoder of a terminal gives them, and the disk keys
// (F12; Shift+F12 or Ctrl+\) as their own events. A key release, a
// modifier alone or a character code page 437 lacks delivers nothing.
void translateKeyEvent(const ConsoleKeyEvent& event, std::vector<KeyEvent>& out);

}  // namespace qv
