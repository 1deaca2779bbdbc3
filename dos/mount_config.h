// Drive settings taken from a DOS emulator's configuration file: the
// `mount` lines of a DOSBox configuration's [autoexec] section, so that the
// installer puts the application in the very folders the emulator mounts.
//
//   mount c ~/dos                       C: over ~/dos
//   mount a /media/floppy -t floppy     A: a removable drive (a missing
//                                       folder is its door open)
//   mount d "/srv/my cd" -t cdrom -label QV
//   imgmount a d1.img d2.img -t floppy  A: a removable drive whose disks
//                                       are these diskette images
//   imgmount c hdd.img -t hdd           C: a fixed drive over a hard-disk image
//   imgmount d game.iso -t iso          D: a CD-ROM drive over a CD image
//
// Read are the drive letter (with or without its colon), one folder (quoted
// when it holds blanks; "~" and "~/" at its start are the home folder;
// relative to the start folder, or with -pr to the configuration file's
// folder), and the options that only describe the medium: -t dir, floppy or
// cdrom, -label, -ro, -size, -freesize, -ioctl, -noioctl, -aspi, -usecd.
// An imgmount line takes the images of its medium: diskettes (-t floppy), a
// hard disk (-t hdd, or no -t, as the emulator takes it) or CDs (-t iso or
// cdrom); -fs fat or iso, -ro, -pr, and -size and -ide, passed over (a
// diskette's geometry is its image's own, a hard disk's its partition
// table's). A drive number (0 to 3) for the emulator's own start mounts no
// drive. Upper or lower case, a leading "@". A command one letter away from
// mount or imgmount (mout, imgmout, mountt) would have mounted a drive: it
// is named, with the command meant.
// `mount -u X` (or `imgmount -u X`) unmounts X as the emulator does, in the
// order of the lines, so that a later line may mount it again. Other
// commands of the section (drive switches, cd, echo ...) set up no drive
// and are passed over. A mount or imgmount line that cannot be read this
// way, a letter mounted twice, or no
// mount line at all is a problem; the lines are named in one message, each
// quoted as shown_quote.h shows outside text.
//
// The file is read as text_lines.h reads a file the user names: UTF-8 with
// or without a byte-order mark, or UTF-16 with one, within bounds no
// emulator configuration comes near. A mount line that is no text of its
// encoding, or holds a NUL byte, is one that cannot be used.
#pragma once

#include <filesystem>
#include <istream>
#include <string>

#include "console/text_lines.h"
#include "dos/drive_settings.h"

namespace qv {

// A configuration's longest lines are comments of some 100 bytes, and a
// whole file with every setting explained some 200 KB.
constexpr std::size_t kMaxMountLine = 4096;
constexpr std::size_t kMaxMountFile = 1u << 20;
TextBounds mountFileBounds();

// `name` names the file in messages; `configFolder` is the folder it lies in.
DriveSettings driveSettingsFromMounts(std::istream& in, const std::string& name,
                                      const std::filesystem::path& configFolder, const std::filesystem::path& home);

// The same from a file; a file that cannot be read (missing, a folder, a
// named pipe, a device) is a problem.
DriveSettings driveSettingsFromMountsFile(const std::filesystem::path& file, const std::filesystem::path& home);

}  // namespace qv
