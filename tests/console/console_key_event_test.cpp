#include "console/console_key_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using namespace console_key;

// What the keys of one event read as: PC key texts, "<swap>" and "<select>"
// for the disk keys.
std::string delivered(const ConsoleKeyEvent& event) {
  std::vector<KeyEvent> keys;
  translateKeyEvent(event, keys);
  std::string text;
  for (const KeyEvent& key : keys) {
    if (!text.empty()) text += ' ';
    if (key.kind == KeyEvent::Kind::Swap) {
      text += "<swap>";
    } else if (key.kind == KeyEvent::Kind::SelectDrive) {
      text += "<select>";
    } else if (key.key.size() == 2 && key.key[0] == '\0') {
      text += "0," + std::to_string(static_cast<unsigned char>(key.key[1]));
    } else {
      for (char c : key.key) text += std::to_string(static_cast<unsigned char>(c));
    }
  }
  return text;
}

ConsoleKeyEvent down(std::uint16_t vk, std::uint16_t scanCode, char16_t ch, std::uint32_t state = 0) {
  return {true, 1, vk, scanCode, ch, state};
}

TEST(ConsoleKeyEvent, KeysDeliverThePcCodes) {
  struct {
    const char* what;
    ConsoleKeyEvent event;
    const char* keys;
  } const cases[] = {
      {"a", down('A', 0x1E, u'a'), "97"},
      {"Shift+A", down('A', 0x1E, u'A', kShift), "65"},
      {"7", down('7', 0x08, u'7'), "55"},
      {"keypad 7 with Num Lock", down(kNumpad0 + 7, 0x47, u'7'), "55"},
      {"e acute", down(0xBA, 0x27, u'\u00e9'), "130"},
      {"euro sign, not in the code page", down('E', 0x12, u'\u20ac', kRightAlt | kLeftCtrl), ""},
      {"AltGr+Q typing @", down('Q', 0x10, u'@', kRightAlt | kLeftCtrl), "64"},
      {"Enter", down(kReturn, 0x1C, u'\r'), "13"},
      {"keypad Enter", down(kReturn, 0x1C, u'\r', kEnhanced), "13"},
      {"Escape", down(kEscape, 0x01, 0x1B), "27"},
      {"Backspace", down(kBack, 0x0E, 0x08), "8"},
      {"Ctrl+Backspace", down(kBack, 0x0E, 0x7F, kLeftCtrl), "8"},
      {"Tab", down(kTab, 0x0F, u'\t'), "9"},
      {"Shift+Tab", down(kTab, 0x0F, u'\t', kShift), "0,15"},
      {"Ctrl+C is a key", down('C', 0x2E, 0x03, kLeftCtrl), "3"},
      {"Ctrl+A", down('A', 0x1E, 0x01, kRightCtrl), "1"},
      {"Ctrl+Space", down(kSpace, 0x39, 0, kLeftCtrl), "32"},
      {"Space", down(kSpace, 0x39, u' '), "32"},
      {"Up", down(kUp, 0x48, 0, kEnhanced), "0,72"},
      {"Down on the keypad without Num Lock", down(kDown, 0x50, 0), "0,80"},
      {"Left", down(kLeft, 0x4B, 0, kEnhanced), "0,75"},
      {"Right", down(kRight, 0x4D, 0, kEnhanced), "0,77"},
      {"Home", down(kHome, 0x47, 0, kEnhanced), "0,71"},
      {"End", down(kEnd, 0x4F, 0, kEnhanced), "0,79"},
      {"Page Up", down(kPageUp, 0x49, 0, kEnhanced), "0,73"},
      {"Page Down", down(kPageDown, 0x51, 0, kEnhanced), "0,81"},
      {"Insert", down(kInsert, 0x52, 0, kEnhanced), "0,82"},
      {"Delete", down(kDelete, 0x53, 0, kEnhanced), "0,83"},
      {"Shift+Up is Up", down(kUp, 0x48, 0, kEnhanced | kShift), "0,72"},
      {"F1", down(kF1, 0x3B, 0), "0,59"},
      {"F10", down(kF1 + 9, 0x44, 0), "0,68"},
      {"Shift+F3 is F3", down(kF1 + 2, 0x3D, 0, kShift), "0,61"},
      {"F11", down(kF11, 0x57, 0), "0,133"},
      {"Alt+Y", down('Y', 0x15, u'y', kLeftAlt), "0,21"},
      {"Alt+Q", down('Q', 0x10, u'q', kLeftAlt), "0,16"},
      {"Alt+M with Shift", down('M', 0x32, u'M', kLeftAlt | kShift), "0,50"},
      {"Alt+1", down('1', 0x02, u'1', kLeftAlt), "0,120"},
      {"Alt+0", down('0', 0x0B, u'0', kRightAlt), "0,129"},
      {"Alt+-", down(0xBD, 0x0C, u'-', kLeftAlt), "0,130"},
      {"Alt+Enter", down(kReturn, 0x1C, u'\r', kLeftAlt), "0,28"},
      {"Alt+Backspace", down(kBack, 0x0E, 0x08, kLeftAlt), "0,14"},
      {"Alt with a key the PC has no code for", down(0xC0, 0x56, u'<', kLeftAlt), "0,0"},
      {"Alt+Up is Up", down(kUp, 0x48, 0, kEnhanced | kLeftAlt), "0,72"},
      {"F12 changes the disk", down(kF12, 0x58, 0), "<swap>"},
      {"Shift+F12 selects the next drive", down(kF12, 0x58, 0, kShift), "<select>"},
      {"Ctrl+\\ selects the next drive", down(0xDC, 0x2B, 0x1C, kLeftCtrl), "<select>"},
  };
  for (const auto& c : cases) EXPECT_EQ(delivered(c.event), c.keys) << c.what;
}

TEST(ConsoleKeyEvent, ReleasesModifiersAndCompositionDeliverNothing) {
  struct {
    const char* what;
    ConsoleKeyEvent event;
  } const cases[] = {
      {"release of a letter", {false, 1, 'A', 0x1E, u'a', 0}},
      {"Shift alone", down(kShiftKey, 0x2A, 0, kShift)},
      {"Ctrl alone", down(kControl, 0x1D, 0, kLeftCtrl)},
      {"Alt alone", down(kMenu, 0x38, 0, kLeftAlt)},
      {"a key that types nothing (the Windows key)", down(0x5B, 0x5B, 0, kEnhanced)},
      {"a dead key", down(0xDE, 0x28, 0)},
      {"half of a surrogate pair", down(0, 0, 0xD83D)},
      {"keypad 6 with Alt, composing", down(kNumpad0 + 6, 0x4D, 0, kLeftAlt)},
      {"keypad Right with Alt and no Num Lock, composing", down(kRight, 0x4D, 0, kLeftAlt)},
  };
  for (const auto& c : cases) EXPECT_EQ(delivered(c.event), "") << c.what;
}

TEST(ConsoleKeyEvent, ComposedCharacterArrivesWithTheReleaseOfAlt) {
  EXPECT_EQ(delivered({false, 1, kMenu, 0x38, u'\u2554', 0}), "201");  // Alt+201 on the keypad
  EXPECT_EQ(delivered({false, 1, kMenu, 0x38, 0, 0}), "");
}

TEST(ConsoleKeyEvent, HeldKeyRepeatsAsOften) {
  EXPECT_EQ(delivered({true, 3, 'X', 0x2D, u'x', 0}), "120 120 120");
  EXPECT_EQ(delivered({true, 0, 'X', 0x2D, u'x', 0}), "120");
  EXPECT_EQ(delivered({true, 2, kF12, 0x58, 0, 0}), "<swap> <swap>");
}

}  // namespace
}  // namespace qv
