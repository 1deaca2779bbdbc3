// A host folder with another laid over it, as the emulator's overlay drive
// (mount c ~/dos, then mount c ~/dos-overlay -t overlay): the drive reads
// through both, an entry of the overlay before the folder's of the same
// name, and every write goes into the overlay, so that the folder itself
// is never changed. The overlay keeps the emulator's own records, so that
// the emulator sees the drive as the installer left it: a folder of the
// overlay for each folder written in, made when the first write needs it,
// and for a file of the folder that was deleted a mark in the overlay's
// folder, a small file named DBOVERLAY_DEL_ and the file's DOS name (the
// emulator reads one other such mark, DBOVERLAY_RMD_, a folder removed; no
// DOS program sees either, as no such name is an 8.3 name).
//
// Both folders are reached as folder disks are (folder_disk.h): one
// visible folder at a time, following no link. A directory whose every
// entry lies in the overlay is that host folder, where a host program may
// run; any other has no single host folder.
#pragma once

#include <filesystem>
#include <memory>

#include "dos/disk.h"

namespace qv {

std::unique_ptr<Disk> openOverlayDisk(const std::filesystem::path& folder, const std::filesystem::path& overlay);

}  // namespace qv
