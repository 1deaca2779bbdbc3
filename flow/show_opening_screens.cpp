#include "flow/steps.h"

namespace qv {

void showOpeningScreens(InstallState&, Console&, DiskServices&) {}

}  // namespace qv
