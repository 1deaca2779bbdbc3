// The drives of a run, from the command line and the environment: the mount
// lines of --mounts FILE or the DOSDRIVE_ variables, over the folder the
// program started in, with the default hard disk C:.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "dos/machine_config.h"

namespace qv {

// nullopt, and every problem found (each says what to fix), when the
// settings cannot be used.
std::optional<MachineConfig> driveSetup(const Arguments& arguments, const char* const* environment,
                                        std::vector<std::string>& problems);

}  // namespace qv
