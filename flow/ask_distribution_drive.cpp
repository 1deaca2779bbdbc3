#include "flow/steps.h"

namespace qv {

void askDistributionDrive(InstallState&, Console&, DiskServices&) {}

void checkFirstArchive(InstallState&, Console&, DiskServices&, const std::string&, const std::string&) {}

}  // namespace qv
