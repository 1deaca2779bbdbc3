// The disks of this host: a folder is a folder disk, an image file a disk
// of the medium its content shows. The machine of a run is given this
// opener; tests may give it their own.
#pragma once

#include "dos/disk.h"

namespace qv {

const DiskOpener& hostDisks();

}  // namespace qv
