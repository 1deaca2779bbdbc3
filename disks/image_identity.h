// What an image file holds, told from its first bytes and its layout: a
// diskette, a hard disk, a CD; or, for a file that is none of them, what it
// is in words a user recognises (a ZIP archive, zeros, a few bytes). A
// damaged image of a medium that can be told is that medium: its damage is
// found when it is read.
#pragma once

#include "disks/fat/fat_source.h"
#include "dos/disk.h"

namespace qv {

ImageIdentity identifyImage(fat::ByteSource& image);

}  // namespace qv
