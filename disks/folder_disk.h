// A host folder as a disk: the folder is the root of the drive, its
// visible entries (dos_folder.h) are the disk's. Every directory is reached
// from the root one visible folder at a time through handles, following no
// link, so nothing done on the disk lands outside it. It takes writes as
// the host file system does.
#pragma once

#include <filesystem>
#include <memory>

#include "dos/disk.h"

namespace qv {

std::unique_ptr<Disk> openFolderDisk(const std::filesystem::path& root);

}  // namespace qv
