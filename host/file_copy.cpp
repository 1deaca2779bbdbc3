// What the file writer does the same way on every platform: the first
// failure is the one reported, and a failed or dropped writer leaves
// nothing behind.
#include "host/file_copy.h"

namespace qv {

FileWriter::~FileWriter() { discard(); }

bool FileWriter::fail(CopyOutcome outcome, int error) {
  if (status_.outcome == CopyOutcome::Copied) status_ = {outcome, error};
  discard();
  return false;
}

}  // namespace qv
