// What stopped an archive, told apart by kind so that the stub says
// "damaged" only of a damaged archive and never of a full disk.
#pragma once

namespace qv::tools {

enum class FailureKind {
  None,
  NoArchive,    // nothing is appended to the program
  Damaged,      // the archive's own bytes are wrong or cut short
  Unsupported,  // a sound entry this stub cannot expand (method, encryption)
  Refused,      // an entry that would write outside the folder, or a device
  System,       // the system refused: a full disk, an unwritable folder
};

struct Failure {
  FailureKind kind = FailureKind::None;
  char message[1024] = {};  // for the user: the entry's name and the cause
};

// Sets the failure once: the first cause is the one the user needs.
void fail(Failure& f, FailureKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Writes `name` (of `length` bytes) into `out` as it may be shown on a
// terminal (console/shown_text.h), cut short with "..." where `out` ends.
// Returns `out`.
char* shownName(const char* name, unsigned long length, char* out, unsigned long outSize);

}  // namespace qv::tools
