// The notice for a directory that holds no earlier version the installer knows.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"

namespace qv {

[[noreturn]] void showWrongDirectoryNotice(InstallState& state, Console& console);

}  // namespace qv
