// The installer's text screen and keyboard. The operations and their rules are
// the same for every device: a derived console only supplies keys and mirrors
// the screen model somewhere (a terminal, or nowhere in tests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_set.h"
#include "console/pc_keys.h"
#include "console/screen_model.h"

namespace qv {

class KeyObserver;
class KeySource;

class Console {
 public:
  virtual ~Console() = default;
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void setTextMode();
  void clearScreen();
  void moveCursor(int row, int col);
  void printText(std::string_view text);
  void endLine();
  void setColours(int foreground, int background);

  // The oldest key of the type-ahead: "" when none, one character for an
  // ordinary key, "\0" plus the scan code for an extended key.
  std::string pollKey();
  // Blocks (sleeping, not spinning) until a key is waiting.
  void waitForKey();
  // Line entry at the cursor; see the rules in console.cpp.
  std::string readLine();

  // Used while a command runs: the cursor shows, output must reach the user.
  void setCursorVisible(bool visible);
  // Mirrors the screen model to the device now.
  virtual void present() {}

  // The run is over: give the device back (cursor visible, mode restored).
  virtual void handBack() { setCursorVisible(true); }

  const ScreenModel& screen() const { return screen_; }

  // While one lives, the installer asks a question that takes only the keys
  // of `accepted` and ignores the others. Recorded and replayed runs go by it.
  class Question {
   public:
    Question(Console& console, KeySet accepted);
    ~Question();
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

   private:
    Console& console_;
    KeySet previous_;
    std::uint64_t previousNumber_;
  };

  // For recorded and replayed runs (see key_tap.h): the observer is told
  // every key the installer reads; the source, when set, gives the keys
  // instead of the device. Either may be null.
  void setKeyObserver(KeyObserver* observer) { observer_ = observer; }
  void setKeySource(KeySource* source) { source_ = source; }

 protected:
  ScreenModel& model() { return screen_; }
  // The device's text mode was entered; the model has been reset already.
  virtual void onTextMode() {}
  // The next key of the device's type-ahead, without waiting; "" when none.
  virtual std::string nextKey() = 0;
  // Sleeps until the device has input (or a reason to look again).
  virtual void sleepUntilInput() = 0;

 private:
  ScreenModel screen_;
  KeyObserver* observer_ = nullptr;
  KeySource* source_ = nullptr;
  KeySet accepted_ = KeySet::anyKey();
  std::uint64_t question_ = 0;
  std::uint64_t questionsAsked_ = 0;
};

}  // namespace qv
