// A CD image (ISO 9660) as a disk of the DOS layer: a CD-ROM drive's disc
// as DOS shows it through its CD-ROM extensions. Its directories read as
// DOS directories in the order of their records, with the ISO 9660 names in
// 8.3 and upper case and the versions dropped (Joliet's and Rock Ridge's
// names are passed over); entries whose names are no valid DOS names, and
// hidden ones, are invisible. Nothing is free on it, and every write fails
// as a write on a CD-ROM drive does: DOS error 5, access denied. The volume
// is opened and parsed once, when the disc goes into the drive, and its
// directories are kept while it is there.
#pragma once

#include <memory>

#include "disks/fat/fat_source.h"
#include "dos/disk.h"

namespace qv {

// The disk over the ISO 9660 volume of `source`. A source that holds none
// gives a disk that answers every read with Unformatted; one whose
// descriptors, path table or root cannot be read whole, with ReadError.
std::unique_ptr<Disk> openIsoImageDisk(std::unique_ptr<fat::ByteSource> source);

}  // namespace qv
