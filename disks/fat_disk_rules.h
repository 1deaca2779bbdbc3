// What the FAT disks of the DOS layer share: which entries DOS sees, how a
// reader's status becomes a fault, and the stamps of entries as the host
// clock gives them.
#pragma once

#include "disks/fat/fat_time.h"
#include "disks/fat/fat_volume.h"
#include "dos/dos_fault.h"
#include "host/local_time.h"

namespace qv::fat_disk {

DosFault faultOf(fat::Status status);
// Valid upper-case 8.3 names, neither hidden nor system.
bool isVisible(const fat::Entry& entry);
// The DOS stamp of a local time, kept inside what DOS can hold (1980 to
// 2107).
fat::DosStamp stampOf(const host::LocalTime& time);
host::LocalTime localTimeOf(const fat::Entry& entry);

}  // namespace qv::fat_disk
