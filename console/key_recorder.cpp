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
  // A swap came before this key, while the same question waited.
  if (pendingSwaps_ > 0) {
    startQuestion(where);
    for (; pendingSwaps_ > 0; --pendingSwaps_) write_(keyLine(swapKey()));
  }
  if (!where.accepted.accepts(key)) return;
  startQuestion(where);
  write_(keyLine(key));
}

}  // namespace qv
