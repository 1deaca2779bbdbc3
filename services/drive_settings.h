// The drive settings of a run: DOSDRIVE_A .. DOSDRIVE_Z name the host folder
// of each drive (':'-separated folders make a removable drive with a stack
// of disks); no variable at all maps A: to the working directory.
#pragma once

#include <optional>
#include <string>

#include "services/machine_config.h"

namespace qv {

// The machine the environment describes, started in the host working
// directory; nullopt and a message that says what to fix when it is unusable.
std::optional<MachineConfig> driveSettingsFromEnvironment(std::string& error);

}  // namespace qv
