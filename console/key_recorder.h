// Records a run's keys as an answers file (answers_file.h) while the user
// answers: at each new question its screen as comment lines, then the keys
// it took. Keys a question ignores are left out, so that the file replays
// exactly; disk swaps (F12) stay in their place among the keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/key_tap.h"
#include "console/machine_status.h"

namespace qv {

class KeyRecorder : public KeyObserver {
 public:
  // `write` takes each piece of the file as soon as it is known, so that a
  // run that is cut short leaves the keys so far. The header comes first.
  explicit KeyRecorder(std::function<void(std::string_view)> write);

  void keyRead(std::string_view key, const KeyRead& where) override;
  // The user swapped a disk; it is written before the next key.
  void diskSwapped() { ++pendingSwaps_; }

 private:
  void startQuestion(const KeyRead& where);

  std::function<void(std::string_view)> write_;
  std::uint64_t question_ = 0;
  bool screenWritten_ = false;
  int pendingSwaps_ = 0;
};

// Stands for the machine before a terminal console, so that the recorder
// hears of every disk swap the terminal's swap key makes.
class SwapRecorder : public MachineStatus {
 public:
  SwapRecorder(MachineStatus& machine, KeyRecorder& recorder) : machine_(machine), recorder_(recorder) {}
  std::string statusLine() const override { return machine_.statusLine(); }
  void swapDisk() override {
    machine_.swapDisk();
    recorder_.diskSwapped();
  }

 private:
  MachineStatus& machine_;
  KeyRecorder& recorder_;
};

}  // namespace qv
