#include "console/key_recorder.h"

#include "console/answers_file.h"
#include "console/key_names.h"

namespace qv {

KeyRecorder::KeyRecorder(std::function<void(std::string_view)> write) : write_(std::move(write)) {
  write_(answersHeader());
}

void KeyRecorder::startQuestion(const KeyRead& where) {
  if (where.question == question_ && screenWritten_) return;
  question_ = where.question;
  screenWritten_ = true;
  write_(screenComment(where.screen));
}

void KeyRecorder::keyRead(std::string_view key, const KeyRead& where) {
  // Machine keys came before this key, while the same question waited.
  if (!pendingMachineKeys_.empty()) {
    startQuestion(where);
    for (const std::string& machineKey : pendingMachineKeys_) write_(keyLine(machineKey));
    pendingMachineKeys_.clear();
  }
  if (!where.accepted.accepts(key)) return;
  startQuestion(where);
  write_(keyLine(key));
}

void MachineKeyRecorder::swapDisk() {
  machine_.swapDisk();
  recorder_.machineKey(swapKey());
}

void MachineKeyRecorder::selectNextDrive() {
  machine_.selectNextDrive();
  recorder_.machineKey(selectDriveKey());
}

}  // namespace qv
