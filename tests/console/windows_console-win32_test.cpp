// The Windows console, read back from the console's own cells: it must run
// in a real console (under wine, on a pseudo-terminal).
#include "console/windows_console-win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace qv {
namespace {

// A row of a buffer as the console holds it: its text (UTF-8) and attributes.
struct Row {
  std::string text;
  std::vector<WORD> attributes;
};

Row readRow(HANDLE buffer, int row, int columns = ScreenModel::kCols) {
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns));
  SMALL_RECT where{0, static_cast<SHORT>(row - 1), static_cast<SHORT>(columns - 1), static_cast<SHORT>(row - 1)};
  Row out;
  if (!ReadConsoleOutputW(buffer, cells.data(), COORD{static_cast<SHORT>(columns), 1}, COORD{0, 0}, &where)) {
    out.text = "<unreadable>";
    return out;
  }
  for (const CHAR_INFO& cell : cells) {
    std::uint8_t code = '?';
    if (const auto c = cp437::fromCodePoint(cell.Char.UnicodeChar)) code = *c;
    out.text += cp437::toUtf8(code);
    out.attributes.push_back(cell.Attributes);
  }
  return out;
}

// The buffer the window shows now.
class ActiveBuffer {
 public:
  ActiveBuffer()
      : handle_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  ~ActiveBuffer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::string padded(std::string text) {
  // Counted in characters, not bytes.
  std::size_t characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return text + std::string(characters < 80 ? 80 - characters : 0, ' ');
}

void writeMarker(HANDLE buffer, const wchar_t* text) {
  DWORD written = 0;
  WriteConsoleOutputCharacterW(buffer, text, static_cast<DWORD>(wcslen(text)), COORD{0, 0}, &written);
}

class CountingStatus : public MachineStatus {
 public:
  std::string statusLine() const override { return "A: disk " + std::to_string(swaps + 1) + " of 3  F12"; }
  void swapDisk() override { ++swaps; }
  void selectNextDrive() override { ++selects; }
  int swaps = 0;
  int selects = 0;
};

INPUT_RECORD keyRecord(WORD vk, WORD scanCode, wchar_t ch, DWORD state = 0, bool down = true) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

std::unique_ptr<WindowsConsole> openConsole() {
  std::string error;
  std::unique_ptr<WindowsConsole> console = WindowsConsole::open(error);
  EXPECT_TRUE(console) << error;
  return console;
}

TEST(WindowsConsole, ScreensAreTheModelsCellsWithTheirColours) {
  auto console = openConsole();
  ASSERT_TRUE(console);
  console->setTextMode();
  HANDLE screen = console->screenBuffer();
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);

  // A framed panel in bright white on blue, a line in yellow on red below.
  console->setColours(15, 1);
  console->clearScreen();
  console->moveCursor(3, 10);
  console->printText("\xc9\xcd\xcd\xcd\xcd\xbb");
  console->moveCursor(4, 10);
  console->printText("\xba QV \xba");
  console->moveCursor(5, 10);
  console->printText("\xc8\xcd\xcd\xcd\xcd\xbc");
  console->setColours(14, 4);
  console->moveCursor(25, 1);
  console->printText("Press a key");
  console->present();

  ActiveBuffer active;
  for (HANDLE buffer : {screen, active.get()}) {
    EXPECT_EQ(readRow(buffer, 1).text, padded(""));
    EXPECT_EQ(readRow(buffer, 3).text, padded("         ╔════╗"));
    EXPECT_EQ(readRow(buffer, 4).text, padded("         ║ QV ║"));
    EXPECT_EQ(readRow(buffer, 5).text, padded("         ╚════╝"));
    EXPECT_EQ(readRow(buffer, 25).text.substr(0, 11), "Press a key");
  }
  // The whole screen was cleared in white on blue; the last line's text is
  // yellow on red, the rest of its row stays blue.
  const Row top = readRow(screen, 4);
  for (int col = 0; col < 80; ++col) EXPECT_EQ(top.attributes[col], 0x1F) << "row 4 column " << col + 1;
  const Row last = readRow(screen, 25);
  for (int col = 0; col < 11; ++col) EXPECT_EQ(last.attributes[col], 0x4E) << col;
  for (int col = 11; col < 80; ++col) EXPECT_EQ(last.attributes[col], 0x1F) << col;

  // A blinking colour (16..31) shows as its colour; a bright background as
  // the plain one, as on the terminal.
  console->setColours(16 + 10, 9);
  console->moveCursor(10, 1);
  console->printText("x");
  console->present();
  EXPECT_EQ(readRow(screen, 10).attributes[0], 0x1A);

  // The next screen is written only where it differs: a row the model did
  // not change keeps what was put there behind the console's back.
  writeMarker(screen, L"marker");
  console->setColours(7, 0);
  console->moveCursor(12, 1);
  console->printText("Second screen");
  console->present();
  EXPECT_EQ(readRow(screen, 1).text.substr(0, 6), "marker");
  EXPECT_EQ(readRow(screen, 12).text, padded("Second screen"));
  EXPECT_EQ(readRow(screen, 12).attributes[0], 0x07);
  EXPECT_EQ(readRow(screen, 12).attributes[20], 0x1F);
  console->handBack();
}

TEST(WindowsConsole, CursorShowsOnlyWhereTheModelShowsIt) {
  auto console = openConsole();
  ASSERT_TRUE(console);
  console->setTextMode();
  HANDLE screen = console->screenBuffer();
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(GetConsoleCursorInfo(screen, &cursor));
  EXPECT_FALSE(cursor.bVisible);

  console->moveCursor(7, 33);
  console->setCursorVisible(true);
  console->present();
  ASSERT_TRUE(GetConsoleCursorInfo(screen, &cursor));
  EXPECT_TRUE(cursor.bVisible);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 32);
  EXPECT_EQ(info.dwCursorPosition.Y, 6);

  console->setCursorVisible(false);
  console->present();
  ASSERT_TRUE(GetConsoleCursorInfo(screen, &cursor));
  EXPECT_FALSE(cursor.bVisible);
  console->handBack();
}

TEST(WindowsConsole, TheWindowGetsItsBufferAndModesBack) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  writeMarker(output, L"earlier contents");
  DWORD modeBefore = 0;
  ASSERT_TRUE(GetConsoleMode(input, &modeBefore));
  CONSOLE_CURSOR_INFO cursorBefore{};
  ASSERT_TRUE(GetConsoleCursorInfo(output, &cursorBefore));
  {
    auto console = openConsole();
    ASSERT_TRUE(console);
    console->setTextMode();
    console->printText("DOS screen");
    console->present();
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(input, &mode));
    EXPECT_EQ(mode & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl+C must be a key";
    EXPECT_EQ(mode & ENABLE_LINE_INPUT, 0u);
    EXPECT_EQ(mode & ENABLE_ECHO_INPUT, 0u);
    ActiveBuffer active;
    EXPECT_EQ(readRow(active.get(), 1).text.substr(0, 10), "DOS screen");
    console->handBack();
    ActiveBuffer after;
    EXPECT_EQ(readRow(after.get(), 1).text.substr(0, 16), "earlier contents");
    console->handBack();  // twice is harmless
  }
  DWORD modeAfter = 0;
  ASSERT_TRUE(GetConsoleMode(input, &modeAfter));
  EXPECT_EQ(modeAfter, modeBefore);
  CONSOLE_CURSOR_INFO cursorAfter{};
  ASSERT_TRUE(GetConsoleCursorInfo(output, &cursorAfter));
  EXPECT_EQ(cursorAfter.bVisible, cursorBefore.bVisible);

  // Without handBack, the end of the console's life gives the window back too.
  {
    auto console = openConsole();
    ASSERT_TRUE(console);
    console->setTextMode();
    console->printText("DOS screen");
    console->present();
  }
  ActiveBuffer after;
  EXPECT_EQ(readRow(after.get(), 1).text.substr(0, 16), "earlier contents");
}

TEST(WindowsConsole, KeysArrivePcCodedAndTheDiskKeysGoToTheMachine) {
  auto console = openConsole();
  ASSERT_TRUE(console);
  CountingStatus status;
  console->setMachineStatus(&status);
  console->setTextMode();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  const INPUT_RECORD records[] = {
      keyRecord('Y', 0x15, L'y'),
      keyRecord('Y', 0x15, L'y', 0, false),
      keyRecord(VK_F12, 0x58, 0),
      keyRecord('Y', 0x15, L'y', LEFT_ALT_PRESSED),
      keyRecord('C', 0x2E, 3, LEFT_CTRL_PRESSED),
      keyRecord(VK_F12, 0x58, 0, SHIFT_PRESSED),
      keyRecord(VK_ESCAPE, 0x01, 27),
      keyRecord(VK_DOWN, 0x50, 0, ENHANCED_KEY),
  };
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input, records, sizeof records / sizeof records[0], &written));
  std::vector<std::string> keys;
  for (int i = 0; i < 50 && keys.size() < 5; ++i) {
    std::string key = console->pollKey();
    if (key.empty())
      console->waitForKey();
    else
      keys.push_back(key);
  }
  const std::vector<std::string> expected = {"y", std::string{'\0', 21}, "\x03", "\x1b", std::string{'\0', 80}};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(status.swaps, 1);
  EXPECT_EQ(status.selects, 1);
  console->handBack();
}

TEST(WindowsConsole, RowTwentySixShowsTheMachinesStatus) {
  auto console = openConsole();
  ASSERT_TRUE(console);
  CountingStatus status;
  console->setMachineStatus(&status);
  console->setTextMode();
  HANDLE screen = console->screenBuffer();
  // The window is made a row taller than the DOS screen.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  if (info.srWindow.Bottom - info.srWindow.Top + 1 < 26) {
    SetConsoleScreenBufferSize(screen, COORD{80, 26});
    SMALL_RECT window{0, 0, 79, 25};
    if (!SetConsoleWindowInfo(screen, TRUE, &window)) GTEST_SKIP() << "this console's window cannot grow";
  }
  console->present();
  const Row row = readRow(screen, 26);
  EXPECT_EQ(row.text, padded("A: disk 1 of 3  F12"));
  EXPECT_EQ(row.attributes[0], 0x70);
  EXPECT_EQ(row.attributes[30], 0x07);
  status.swaps = 1;
  console->present();
  EXPECT_EQ(readRow(screen, 26).text, padded("A: disk 2 of 3  F12"));
  // A new text mode clears the window; the status line comes back with it.
  console->setTextMode();
  EXPECT_EQ(readRow(screen, 26).text, padded("A: disk 2 of 3  F12"));
  console->handBack();
}

TEST(WindowsConsole, TooSmallAWindowShowsTheRequestAndDropsKeys) {
  auto console = openConsole();
  ASSERT_TRUE(console);
  console->setTextMode();
  HANDLE screen = console->screenBuffer();
  console->printText("DOS screen");
  console->present();
  SMALL_RECT small{0, 0, 59, 19};
  if (!SetConsoleWindowInfo(screen, TRUE, &small)) GTEST_SKIP() << "this console's window cannot shrink";

  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  const INPUT_RECORD typedAtTheNotice = keyRecord('N', 0x31, L'n');
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input, &typedAtTheNotice, 1, &written));
  EXPECT_EQ(console->pollKey(), "");
  EXPECT_EQ(readRow(screen, 1, 60).text,
            "Please make this window at least 80 columns wide and 25" + std::string(5, ' '));
  EXPECT_EQ(readRow(screen, 2, 60).text, "rows high." + std::string(50, ' '));
  EXPECT_EQ(readRow(screen, 3, 60).text.substr(0, 21), "(It is 60 x 20 now.) ");
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(GetConsoleCursorInfo(screen, &cursor));
  EXPECT_FALSE(cursor.bVisible);

  SMALL_RECT whole{0, 0, 79, 24};
  ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &whole));
  const INPUT_RECORD typedAfter = keyRecord('Y', 0x15, L'y');
  ASSERT_TRUE(WriteConsoleInputW(input, &typedAfter, 1, &written));
  EXPECT_EQ(console->pollKey(), "y");
  EXPECT_EQ(readRow(screen, 1).text, padded("DOS screen"));
  EXPECT_EQ(readRow(screen, 2).text, padded(""));
  console->handBack();
}

TEST(WindowsConsole, CtrlCAsAControlEventIsTheKey) {
  // wine's console on a terminal sends Ctrl+C so, whatever the input mode.
  auto console = openConsole();
  ASSERT_TRUE(console);
  console->setTextMode();
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
  EXPECT_TRUE(WindowsConsole::controlHandler(CTRL_C_EVENT));
  EXPECT_EQ(console->pollKey(), "\x03");
  EXPECT_EQ(console->pollKey(), "");
  ActiveBuffer active;
  EXPECT_NE(readRow(active.get(), 1).text.substr(0, 16), "earlier contents");
  console->handBack();
}

TEST(WindowsConsole, CtrlBreakAndTheWindowClosedGiveTheWindowBackAndEndTheRun) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD modeBefore = 0;
  ASSERT_TRUE(GetConsoleMode(input, &modeBefore));
  for (DWORD event : {CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    writeMarker(GetStdHandle(STD_OUTPUT_HANDLE), L"earlier contents");
    auto console = openConsole();
    ASSERT_TRUE(console);
    console->setTextMode();
    console->printText("DOS screen");
    console->present();
    // What the console calls on its own thread; false lets the default
    // handler end the program.
    EXPECT_FALSE(WindowsConsole::controlHandler(event)) << event;
    ActiveBuffer after;
    EXPECT_EQ(readRow(after.get(), 1).text.substr(0, 16), "earlier contents") << event;
    DWORD modeAfter = 0;
    ASSERT_TRUE(GetConsoleMode(input, &modeAfter));
    EXPECT_EQ(modeAfter, modeBefore) << event;
  }
}

}  // namespace
}  // namespace qv
