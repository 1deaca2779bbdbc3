// Records a run's keys as an answers file (answers_file.h) while the user
// answers: at each new question its screen as comment lines, then the keys
// it took. Keys a question ignores are left out, so that the file replays
// exactly; the machine's own keys (F12 to change a disk, Shift+F12 to choose
// the drive it changes) stay in their place among the keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_tap.h"
#include "console/machine_status.h"

namespace qv {

class KeyRecorder : public KeyObserver {
 public:
  // `write` takes each piece of the file as soon as it is known, so that a
  // run that is cut short leaves the keys so far. The header comes first.
  explicit KeyRecorder(std::function<void(std::string_view)> write);

  void keyRead(std::string_view key, const KeyRead& where) override;
  // The user pressed one of the machine's keys (key_names.h); it is written
  // before the next key.
  void machineKey(std::string key) { pendingMachineKeys_.push_back(std::move(key)); }

 private:
  void startQuestion(const KeyRead& where);

  std::function<void(std::string_view)> write_;
  std::uint64_t question_ = 0;
  bool screenWritten_ = false;
  std::vector<std::string> pendingMachineKeys_;
};

// Stands for the machine before a terminal console, so that the recorder
// hears of every machine key the terminal passes on.
class MachineKeyRecorder : public MachineStatus {
 public:
  MachineKeyRecorder(MachineStatus& machine, KeyRecorder& recorder) : machine_(machine), recorder_(recorder) {}
  std::string statusLine() const override { return machine_.statusLine(); }
  void swapDisk() override;
  void selectNextDrive() override;

 private:
  MachineStatus& machine_;
  KeyRecorder& recorder_;
};

}  // namespace qv
