// Recording and replaying keys through a console: what the recorder writes
// as the installer reads keys, and how a replay feeds them back, swaps
// disks, and refuses what does not fit.
#include "console/key_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_recorder.h"
#include "console/simulated_console.h"

namespace qv {
namespace {

// These are the second characters of extended keys, the part after the NUL, as pressExtended takes
// them.
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kF12 = 134;

// Stands in for the machine and counts the calls, so a test can tell that a swap or a selection
// was carried out exactly once and not merely written down or skipped.
class CountingStatus : public MachineStatus {
 public:
  std::string statusLine() const override { return {}; }
  void swapDisk() override { ++swaps; }
  void selectNextDrive() override { ++selections; }
  int swaps = 0;
  int selections = 0;
};

// The key lines of a file, comments and empty lines left out.
std::vector<std::string> keyLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // When the last line has no newline, end is npos and the length is huge; substr cuts it to
    // what is left, so that line is still returned.
    const std::string line = text.substr(start, end - start);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (line.rfind("key ", 0) == 0) out.push_back(line);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A question of the kind the dialogue asks: keys of `accepted` answer it,
// others are read and ignored.
std::string askOneOf(Console& console, const KeySet& accepted) {
  // Has to live as long as the loop. Through it the console learns which keys are accepted, and
  // that is the only way this set reaches a recorder or a replay attached to the console.
  const Console::Question question(console, accepted);
  for (;;) {
    std::string key = console.pollKey();
    // An empty string means that no key is waiting. The loop then waits and polls again, as
    // waitForKey itself returns no key here.
    if (key.empty()) {
      console.waitForKey();
      continue;
    }
    if (accepted.accepts(key)) return key;
  }
}

// 13 is Enter and 27 is Escape. The mismatch messages list the set in order of character code,
// which is why N and Y come before n and y.
const KeySet kYesNo = KeySet::of({'Y', 'y', 'N', 'n', 13, 27});

TEST(KeyRecorder, WritesEachQuestionsScreenOnceAndOnlyTheKeysItTook) {
  SimulatedConsole console;
  std::string file;
  KeyRecorder recorder([&](std::string_view text) { file += text; });
  CountingStatus machine;
  // Wraps the real target: each call is both passed on to machine and written by the recorder, so
  // the counters and the file can be checked against each other.
  MachineKeyRecorder machineKeys(machine, recorder);
  console.setKeyObserver(&recorder);

  console.printText("Name:");
  console.type("Q");
  console.pressExtended(kF1);  // line entry ignores F1
  // X and Backspace are recorded although they cancel out, because line entry took both. The F1
  // before them was ignored and must not appear.
  console.type("VX\b\r");
  EXPECT_EQ(console.readLine(), "QV");
  console.printText("Sure?");
  console.type("q");  // ignored by the question
  // Runs once the typed q has been used up and the question is waiting. The machine keys therefore
  // fall between the question's screen and its answer, and the file must keep that order.
  console.onIdle([&](SimulatedConsole& c) {
    machineKeys.selectNextDrive();  // the terminal's machine keys while the question waits
    machineKeys.swapDisk();
    c.type("y");
  });
  EXPECT_EQ(askOneOf(console, kYesNo), "y");

  EXPECT_EQ(machine.swaps, 1);
  EXPECT_EQ(machine.selections, 1);
  EXPECT_EQ(file.rfind("# Answers of a qv-install run", 0), 0u) << file;
  EXPECT_EQ(keyLines(file), (std::vector<std::string>{"key Q", "key V", "key X", "key Backspace", "key Enter",
                                                      "key Shift+F12", "key F12", "key y"}));
  // Two questions give two screens, although each of them read several keys.
  EXPECT_EQ(count(file, "# ---- screen ----\n"), 2u) << file;
  EXPECT_NE(file.find("#  1|Name:\nkey Q\n"), std::string::npos) << file;
  EXPECT_NE(file.find("#  2|Sure?\nkey Shift+F12\nkey F12\nkey y\n"), std::string::npos) << file;
}

TEST(KeyReplay, FeedsTheKeysBackSwapsDisksAndShowsEachQuestionOnce) {
  const Answers answers =
      parseAnswers("key Q\nkey V\nkey X\nkey Backspace\nkey Enter\n# comment\nkey Shift+F12\nkey F12\nkey y\n");
  CountingStatus machine;
  KeyReplay replay(answers, &machine);
  std::vector<int> shownAt;
  replay.onQuestion([&](const ScreenModel&, int line) { shownAt.push_back(line); });
  SimulatedConsole console;  // its own script stays empty: every key is the file's
  console.setKeySource(&replay);

  EXPECT_EQ(console.readLine(), "QV");
  EXPECT_EQ(askOneOf(console, kYesNo), "y");
  EXPECT_EQ(machine.swaps, 1);
  EXPECT_EQ(machine.selections, 1);
  EXPECT_EQ(shownAt, (std::vector<int>{1, 7}));
  EXPECT_EQ(replay.firstUnused(), nullptr);
}

TEST(KeyReplay, RefusesAKeyTheQuestionWouldIgnoreAndNamesItsLine) {
  struct Case {
    const char* what;
    std::string file;
    int line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a letter at a yes/no question", "# c\nkey q\n", 2,
       "key q is not one this screen takes (it takes Enter, Escape, N, Y, n, y)"},
      {"an extended key", "key F1\n", 1, "key F1 is not one this screen takes"},
      {"the file runs out", "# nothing\n\n", 0,
       "the answers end after line 2, but the installer waits for a key (it takes Enter, Escape, N, Y, n, y)"},
      {"runs out after a swap", "key F12\n", 0, "the answers end after line 1"},
  };
  for (const Case& c : cases) {
    CountingStatus machine;
    KeyReplay replay(parseAnswers(c.file), &machine);
    SimulatedConsole console;
    console.setKeySource(&replay);
    try {
      askOneOf(console, kYesNo);
      ADD_FAILURE() << c.what << ": no mismatch";
    } catch (const ReplayMismatch& e) {
      EXPECT_EQ(e.line, c.line) << c.what;
      // Only the beginning is compared, so a case may leave out the list of accepted keys.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.what << ": " << e.what();
    }
  }
}

TEST(KeyReplay, TellsTheFirstKeyTheRunDidNotTake) {
  // The machine may be null here, as the answers hold no swap or selection key.
  KeyReplay replay(parseAnswers("key y\n\nkey Enter\nkey n\n"), nullptr);
  SimulatedConsole console;
  console.setKeySource(&replay);
  EXPECT_EQ(askOneOf(console, kYesNo), "y");
  ASSERT_NE(replay.firstUnused(), nullptr);
  EXPECT_EQ(replay.firstUnused()->line, 3);
  EXPECT_EQ(replay.firstUnused()->key, "\r");
}

// The Escape in the typed text erases the first name, so the line read is \QV2, yet all the
// keystrokes are recorded. The replay has to pass through the same erasing to reach the same
// result.
TEST(KeyReplay, ARecordingReplaysToTheSameAnswers) {
  SimulatedConsole recorded;
  std::string file;
  KeyRecorder recorder([&](std::string_view text) { file += text; });
  recorded.setKeyObserver(&recorder);
  recorded.type("\\money\\qv\x1b\\QV2\r");
  recorded.pressExtended(kF12);  // a swap key that reaches the installer unused is no answer
  recorded.type("N");
  const std::string name = recorded.readLine();
  const std::string answer = askOneOf(recorded, kYesNo);

  KeyReplay replay(parseAnswers(file), nullptr);
  SimulatedConsole replayed;
  replayed.setKeySource(&replay);
  EXPECT_EQ(replayed.readLine(), name);
  EXPECT_EQ(askOneOf(replayed, kYesNo), answer);
  EXPECT_EQ(replay.firstUnused(), nullptr);
  EXPECT_EQ(replayed.screen().cell(1, 1).ch, recorded.screen().cell(1, 1).ch);
}

}  // namespace
}  // namespace qv
