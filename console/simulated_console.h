// A console without a device: keys come from a script, the screen is only the
// model. Tests drive the installer through it and read the screen back.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"

namespace qv {

// Thrown when the installer waits for a key that the script does not have.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the installer waits for a key the script does not have") {}
};

class SimulatedConsole : public Console {
 public:
  // Queues keys: each character of `keys` is one ordinary key.
  void type(std::string_view keys);
  // Queues one extended key (0 followed by the scan code).
  void pressExtended(std::uint8_t scan);
  void pressReturn() { type("\r"); }
  void pressEscape() { type("\x1b"); }

  // Runs whenever the installer waits with nothing left in the script; it may
  // look at the screen and queue more keys. Without one, or when it queues
  // nothing, the wait throws ScriptExhausted.
  void onIdle(std::function<void(SimulatedConsole&)> handler) { idle_ = std::move(handler); }

  // The screen as a user sees it.
  std::string rowText(int row) const;                   // all 80 columns
  std::string text(int row, int col, int width) const;  // a part of a row
  Cell cellAt(int row, int col) const { return screen().cell(row, col); }
  // True when every cell of the rectangle has these colours.
  bool regionHas(int top, int left, int bottom, int right, int fg, int bg) const;

  std::size_t pendingKeys() const { return keys_.size(); }
  int waits() const { return waits_; }

 protected:
  std::string nextKey() override;
  void sleepUntilInput() override;

 private:
  std::deque<std::string> keys_;
  std::function<void(SimulatedConsole&)> idle_;
  int waits_ = 0;
};

}  // namespace qv
