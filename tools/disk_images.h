// The disks of a distribution as image files: its diskettes as 1.44 MB
// FAT12 images (the files of each disk in the order of the disk, a fixed
// volume serial), or the one-folder layout as a CD image (ISO 9660, every
// file at its root). One date and time on every entry, so that one tree
// gives the same images, byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disks/fat/fat_time.h"

namespace qv::tools {

struct BuiltDisk;

// The data area of a 1.44 MB diskette, in bytes.
std::uint64_t imageCapacity();

// What a disk needs on its image: whole clusters for each file; nullopt
// when that fits, else by how many bytes it does not.
std::optional<std::uint64_t> imageExcess(const BuiltDisk& disk);

// What stays free on a disk's image: its whole clusters that no file or
// folder takes (0 when it does not fit).
std::uint64_t imageFree(const BuiltDisk& disk);

// The date of the images' entries: SOURCE_DATE_EPOCH when it is set (a
// refusal when it is no number of seconds), else the newest modification
// time among `files`.
fat::DosStamp imageStamp(const char* sourceDateEpoch, const std::vector<std::filesystem::path>& files);

// Writes the image of `disk`, whose files lie in `folder`, to `image`
// (a new file). The volume is labelled "QV DISK n".
void writeDiskImage(const BuiltDisk& disk, const std::filesystem::path& folder, const std::filesystem::path& image,
                    fat::DosStamp stamp);

// Writes the one-folder distribution `disk`, whose files lie in `folder`,
// to the CD image `image` (a new file), a piece of a file at a time. The
// volume is labelled "QV CD".
void writeCdImage(const BuiltDisk& disk, const std::filesystem::path& folder, const std::filesystem::path& image,
                  fat::DosStamp stamp);

// The emulator's line that puts the images in drive A:, in the order of
// the disks, as a configuration's [autoexec] section holds it:
//   imgmount a DISK1.IMG DISK2.IMG DISK3.IMG -t floppy
std::string mountsSnippet(const std::vector<BuiltDisk>& disks);
// The same for the CD image in drive D:
//   imgmount d QV.ISO -t iso
std::string cdMountsSnippet();
// Writes a snippet to `file` (under a temporary name first, then renamed).
void writeMountsSnippet(const std::filesystem::path& file, const std::string& text);

}  // namespace qv::tools
