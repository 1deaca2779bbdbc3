// A disk as its drive's mount line says to hold it (DriveOptions): a folder
// mounted as a CD-ROM drive's disc, a drive mounted read-only, with the free
// space or the label the line sets. Reading goes to the disk itself; a
// write on a drive that takes none meets the fault the emulator gives
// there, and no host folder of it is handed out for a program to write in.
#pragma once

#include <memory>

#include "dos/disk.h"
#include "dos/machine_config.h"

namespace qv {

// `disk` itself when the options change nothing of it; null stays null.
std::unique_ptr<Disk> mountedDisk(std::unique_ptr<Disk> disk, const DriveOptions& options);

}  // namespace qv
