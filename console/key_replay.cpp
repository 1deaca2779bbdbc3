#include "console/key_replay.h"

#include "console/key_names.h"

namespace qv {

KeyReplay::KeyReplay(Answers answers, MachineStatus* machine)
    : keys_(std::move(answers.keys)), lines_(answers.lines), machine_(machine) {}

std::string KeyReplay::nextKey(const KeyRead& where) {
  if (where.question != shownQuestion_ || where.question == 0) {
    shownQuestion_ = where.question;
    if (show_) show_(where.screen, next_ < keys_.size() ? keys_[next_].line : 0);
  }
  for (;;) {
    if (next_ >= keys_.size()) {
      throw ReplayMismatch(0, "the answers end after line " + std::to_string(lines_) +
                                  ", but the installer waits for a key (it takes " + where.accepted.describe() + ")");
    }
    const AnswerKey& answer = keys_[next_++];
    if (isSwapKey(answer.key) || isSelectDriveKey(answer.key)) {
      if (machine_ != nullptr && isSwapKey(answer.key)) machine_->swapDisk();
      if (machine_ != nullptr && isSelectDriveKey(answer.key)) machine_->selectNextDrive();
      continue;
    }
    if (!where.accepted.accepts(answer.key)) {
      throw ReplayMismatch(answer.line, "key " + keyName(answer.key) + " is not one this screen takes (it takes " +
                                            where.accepted.describe() + ")");
    }
    return answer.key;
  }
}

}  // namespace qv
