// The console of a replayed run without a terminal: no device at all. The
// screen lives only in the model; the keys come from the run's key source
// (key_replay.h), and the screen is printed as text where a person would
// have looked at it.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.h"

namespace qv {

class ReplayConsole : public Console {
 public:
  // Screens go to `out` (standard output for a run).
  explicit ReplayConsole(std::FILE* out) : out_(out) {}

  // Prints the screen as it stands under a title line.
  void printScreen(std::string_view title);

 protected:
  // The device has no keys: every key comes from the key source.
  std::string nextKey() override { return {}; }
  void sleepUntilInput() override { throw std::logic_error("a replay console waits for keys it cannot have"); }

 private:
  std::FILE* out_;
};

}  // namespace qv
