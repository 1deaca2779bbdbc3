#include "app/help_forms.h"

namespace qv::help {

// ':' is part of a Windows path.
const char* const kDiskSeparator = "';'";

const char* const kDefaultHardDisk =
    "  Without DOSDRIVE_C, C: is the folder qv-install\\C in your local data\n"
    "  folder, %LOCALAPPDATA%\\qv-install\\C, made when first used. The current\n"
    "  folder is the current drive and directory at start;\n";

const char* const kMountExamples =
    "                 mounts them (mount c \"C:\\DOS Games\", mount a A:\\ -t\n"
    "                 floppy, imgmount a disk1.img disk2.img -t floppy,\n"
    "                 imgmount c hdd.img -t hdd, imgmount d cd.iso -t iso),\n";

}  // namespace qv::help
