#include "flow/copy_destination.h"

namespace qv {

std::string copyDestination(const InstallState& state) {
  std::string destination = state.targetDrive + state.installDir;
  if (!state.installDir.ends_with('\\')) destination += '\\';
  return destination;
}

}  // namespace qv
