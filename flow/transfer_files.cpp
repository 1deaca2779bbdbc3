#include "flow/steps.h"

namespace qv {

void transferFiles(InstallState&, Console&, DiskServices&) {}
void transferFromDisk(InstallState&, Console&, DiskServices&, int) {}
void reportDiskProblem(InstallState&, Console&) {}

}  // namespace qv
