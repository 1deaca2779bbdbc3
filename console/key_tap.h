// Hooks between a console and the keys the installer reads, for runs that
// are recorded or replayed. They see the keys as the installer gets them,
// after the device's own keys (the disk swap) are taken out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_set.h"
#include "console/screen_model.h"

namespace qv {

// Where a key is read: the screen as it stands, the keys the question being
// asked accepts, and the question's number (counted from 1 over the run; 0
// for a read outside any question). Every key of one question shares its
// number, so that the keys typed into one entry can be told as one answer.
struct KeyRead {
  const ScreenModel& screen;
  const KeySet& accepted;
  std::uint64_t question;
};

// Told each key the installer reads.
class KeyObserver {
 public:
  virtual ~KeyObserver() = default;
  virtual void keyRead(std::string_view key, const KeyRead& where) = 0;
};

// Supplies the keys instead of the console's device.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, never empty: a source that cannot give one ends the run by
  // throwing.
  virtual std::string nextKey(const KeyRead& where) = 0;
};

}  // namespace qv
