#include "app/help_forms.h"

namespace qv::help {

const char* const kDiskSeparator = "':'";

const char* const kDefaultHardDisk =
    "  Without DOSDRIVE_C, C: is the folder qv-install/C in your data folder,\n"
    "  $XDG_DATA_HOME/qv-install/C or else ~/.local/share/qv-install/C, made\n"
    "  when first used (a HOME that does not exist is not made: set DOSDRIVE_C\n"
    "  then). The current folder is the current drive and directory at start;\n";

const char* const kMountExamples =
    "                 mounts them (mount c ~/dos, mount a /media/floppy -t\n"
    "                 floppy, imgmount a disk1.img disk2.img -t floppy,\n"
    "                 imgmount c hdd.img -t hdd, imgmount d cd.iso -t iso),\n";

}  // namespace qv::help
