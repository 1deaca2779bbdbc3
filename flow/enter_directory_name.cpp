#include "flow/steps.h"

namespace qv {

void enterDirectoryName(InstallState&, Console&) {}

DirectoryLevels splitDirectoryName(std::string_view name) { return {std::string(name), {}, {}}; }

}  // namespace qv
