// A diskette image as a disk of the DOS layer: its directories read as DOS
// directories, its free space, its files read whole. It is write-protected:
// nothing here writes, and the image file is only ever read.
//
// What DOS sees of an image, as of a host folder: entries whose stored
// names are valid upper-case 8.3 names (an entry with any other name is
// invisible, as a host file without a DOS name is), neither hidden nor
// system (DOS's directory search leaves those out unless asked for them;
// read-only files are listed and copied), in the order of the directory on
// the disk, as DOS lists them. Whatever cannot be read whole (an image that
// holds no FAT volume, a directory or a cluster chain that is broken or
// leaves the image) is a read error of the drive, never an empty answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disks/fat/fat_volume.h"
#include "dos/dos_folder.h"
#include "dos/dos_path.h"

namespace qv {

class ImageDisk {
 public:
  // Opens the image file: NotReady when it cannot be opened (gone, or not
  // readable: the door is open), Unformatted when it holds no FAT volume,
  // ReadError when its boot sector or FAT cannot be read.
  static std::unique_ptr<ImageDisk> open(const std::filesystem::path& image, DosFault& fault);

  // Free clusters times the cluster size.
  std::uint64_t freeBytes() const { return volume_->freeBytes(); }

  // The visible entries of a directory (DOS names from the root): None,
  // PathNotFound, or ReadError.
  DosFault entries(const std::vector<std::string>& dirs, std::vector<DosEntry>& out);
  // Whether `dirs` is a visible directory; the same faults.
  DosFault findDirectory(const std::vector<std::string>& dirs);

  // The bytes of the visible file `name` of `dirs`, in chunks: nothing goes
  // to `sink` unless the whole file can be read. ReadError when it cannot,
  // PathNotFound when there is no such file; None also when the sink
  // stopped.
  DosFault readFile(const std::vector<std::string>& dirs, std::string_view name, const fat::ChunkSink& sink);

 private:
  ImageDisk() = default;
  DosFault visibleEntry(const std::vector<std::string>& dirs, std::string_view name, fat::Entry& entry);

  std::unique_ptr<fat::ByteSource> source_;
  std::optional<fat::Volume> volume_;
};

}  // namespace qv
