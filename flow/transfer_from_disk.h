// One disk prompt of the transfer, repeated until its archive is there or two checks failed.
#pragma once

#include "console/console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"

namespace qv {

void transferFromDisk(InstallState& state, Console& console, DiskServices& disk, int diskNumber);

}  // namespace qv
