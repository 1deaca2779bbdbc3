// Replays the keys of an answers file (answers_file.h) in place of a
// keyboard. A key the question being asked would ignore, or a question with
// no key left for it, ends the run with ReplayMismatch naming the line. F12
// and Shift+F12 in the file change a disk and choose the drive F12 acts on,
// as the keys do on a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/answers_file.h"
#include "console/key_tap.h"
#include "console/machine_status.h"

namespace qv {

// The answers file and the run went apart at `line` (0 when the file ran
// out; the message says after which line).
struct ReplayMismatch : std::runtime_error {
  ReplayMismatch(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

class KeyReplay : public KeySource {
 public:
  // `machine` receives the swaps; it may be null when no drive is removable.
  KeyReplay(Answers answers, MachineStatus* machine);

  // Called once for each question, before its first key is taken, with the
  // screen the question shows and the line of the key that will answer it
  // (0 when the file has none left).
  void onQuestion(std::function<void(const ScreenModel&, int line)> show) { show_ = std::move(show); }

  std::string nextKey(const KeyRead& where) override;

  // The first key the run did not take, when it ended before the file did.
  const AnswerKey* firstUnused() const { return next_ < keys_.size() ? &keys_[next_] : nullptr; }

 private:
  std::vector<AnswerKey> keys_;
  int lines_;
  MachineStatus* machine_;
  std::size_t next_ = 0;
  std::uint64_t shownQuestion_ = 0;
  std::function<void(const ScreenModel&, int)> show_;
};

}  // namespace qv
