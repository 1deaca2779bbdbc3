#include "flow/steps.h"

namespace qv {

void removePreviousVersion(InstallState&, DiskServices&) {}

}  // namespace qv
