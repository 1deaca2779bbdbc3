#include "flow/steps.h"

namespace qv {

void extractArchives(InstallState&, Console&, DiskServices&) {}

}  // namespace qv
