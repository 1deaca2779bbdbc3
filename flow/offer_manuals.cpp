#include "flow/steps.h"

namespace qv {

void offerManuals(InstallState&, Console&, DiskServices&) {}
void reportManualsMissing(InstallState&, Console&) {}

}  // namespace qv
