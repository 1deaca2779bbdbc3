#include "flow/steps.h"

namespace qv {

void askTargetDrive(InstallState&, Console&, DiskServices&) {}

}  // namespace qv
