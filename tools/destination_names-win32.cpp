// On Windows the file system itself takes names that differ only in letter
// case for one, and the stub makes no links: a name written reaches the one
// there already by the system's own rules, so nothing there is read ahead.
#include "tools/destination_names.h"

namespace qv::tools {

struct DestinationNames::Listing {};

DestinationNames::~DestinationNames() = default;

const DestinationNames::Name* DestinationNames::find(const char*, const char*) { return nullptr; }

const DestinationNames::Name* DestinationNames::findExact(const char*, const char*) { return nullptr; }

FolderOutcome DestinationNames::state(const char*, int* error) {
  *error = 0;
  return FolderOutcome::CannotOpen;
}

}  // namespace qv::tools
