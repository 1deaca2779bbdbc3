// A FAT volume as a disk of the DOS layer: a diskette image, a bare FAT16
// volume or the FAT partition of a hard-disk image. Its directories read as
// DOS directories, its free space is its free clusters, its files are read
// whole. It is write-protected, and the image only ever read, unless it is
// opened to be written (a hard-disk image of a fixed drive): then its
// directories are written as DOS writes them, through the volume's writer
// (fat_writable_directory.h). The volume is opened and parsed once, when
// the disk goes into the drive, and stays so while it is there.
//
// What DOS sees of a volume, as of a host folder: entries whose stored
// names are valid upper-case 8.3 names (an entry with any other name is
// invisible, as a host file without a DOS name is), neither hidden nor
// system (DOS's directory search leaves those out unless asked for them;
// read-only files are listed and copied), in the order of the directory on
// the disk, as DOS lists them. Whatever cannot be read whole (a volume
// whose boot sector or FAT cannot be read, a directory or a cluster chain
// that is broken or leaves the image) is a read error of the drive, never
// an empty answer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "disks/fat/fat_source.h"
#include "disks/fat/fat_store.h"
#include "disks/fat/fat_volume.h"
#include "dos/disk.h"

namespace qv {

// The disk over the volume at `extent` of `source` (the whole of it by
// default, or a partition). A source that holds no FAT volume there gives a
// disk that answers every read with Unformatted; one whose boot sector or
// FAT cannot be read, with ReadError.
std::unique_ptr<Disk> openFatImageDisk(std::unique_ptr<fat::ByteSource> source, fat::Extent extent = {},
                                       std::optional<Disk::ImagePlace> place = std::nullopt);

// The disk over the volume at `extent` of `store`, written in place. Null,
// with `problem` (the rest of a sentence about the image), when the volume
// cannot be read or is not sound enough to be written (fat_volume_writer.h):
// nothing has been written then.
std::unique_ptr<Disk> openWritableFatImageDisk(std::unique_ptr<fat::ByteStore> store, fat::Extent extent,
                                               Disk::ImagePlace place, std::string& problem);

}  // namespace qv
