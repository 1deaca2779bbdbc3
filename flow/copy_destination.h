#pragma once

#include <string>

#include "dialogue/install_state.h"

namespace qv {

// The destination of the installer's COPY commands: the target directory named
// as a directory (a trailing "\"), so that a copy can only ever go into it. A
// missing directory makes the copy fail instead of creating a file by its name.
std::string copyDestination(const InstallState& state);

}  // namespace qv
