// The parts of qv-install's help that name the host's own forms: how the
// disks of a drive are separated, where the default hard disk lies and what
// the mount lines of a configuration look like. help_forms-<platform>.cpp
// holds them; the rest of the help is the same everywhere.
#pragma once

namespace qv::help {

// The separator of the disks of a removable drive, quoted: "':'".
extern const char* const kDiskSeparator;
// Lines of the default hard disk, ending with the start of the sentence on
// the current folder.
extern const char* const kDefaultHardDisk;
// The lines of examples of mount lines, in the --mounts paragraph.
extern const char* const kMountExamples;

}  // namespace qv::help
