// Reading a FAT12 or FAT16 volume (a diskette image, a bare hard-disk
// volume, or one partition of a hard-disk image) through a ByteSource.
//
// The reader trusts nothing on the disk: every cluster number, chain, size
// and directory is checked before it is used, a damaged structure is the
// status `damaged` (the DOS layer reports a read error on that drive), and
// the work on any input is bounded by the size of the image: no buffer is
// sized from a field of the disk before the bytes it would hold are known
// to lie in the volume, so no allocation is larger than the image.
//
// What the DOS layer decides, not the reader: which entries a DOS program
// sees. Entries come with the name as stored on the disk ("NAME.EXT"), even
// when it is no valid DOS name (lower case, blanks, bytes above 127); the
// layer applies its own name rule, as it does to host folders. Lookups
// compare the stored name with a to z upper-cased, so an entry the layer
// lists under its upper-cased name is found under it. The reader itself
// leaves out what is no file: deleted entries, long-name entries, the
// volume label, "." and "..", an entry whose listed name would not lead
// back to it (a dot inside the stored name, an empty name field), and a
// later entry whose name is the same as an earlier one's (DOS finds the
// first). Every listed entry is found under its listed name.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disks/fat/fat_geometry.h"
#include "disks/fat/fat_names.h"
#include "disks/fat/fat_source.h"

namespace qv::fat {

enum class Status {
  ok,
  notFat,        // open: no FAT12/FAT16 volume there (nor a diskette format)
  damaged,       // a structure on the disk is broken: a read error on the drive
  readError,     // the source could not be read
  notFound,      // no such file (or directory) in an existing directory
  pathNotFound,  // a directory of the path does not exist
  notDirectory,  // a directory of the path is a file
  isDirectory,   // readFile of a directory
  stopped,       // readFile: the sink asked to stop
};

std::string_view statusText(Status status);

namespace attr {
constexpr std::uint8_t readOnly = 0x01;
constexpr std::uint8_t hidden = 0x02;
constexpr std::uint8_t system = 0x04;
constexpr std::uint8_t volumeLabel = 0x08;
constexpr std::uint8_t directory = 0x10;
constexpr std::uint8_t archive = 0x20;
constexpr std::uint8_t longName = 0x0F;  // read-only, hidden, system and label at once
}  // namespace attr

struct Entry {
  std::string name;  // "NAME.EXT" or "NAME", as stored (upper case on a sound disk)
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;  // 0 for a directory
  std::uint16_t date = 0;  // DOS packed date: (year - 1980) << 9 | month << 5 | day
  std::uint16_t time = 0;  // DOS packed time: hour << 11 | minute << 5 | seconds / 2
  std::uint32_t firstCluster = 0;

  bool isDirectory() const { return (attributes & attr::directory) != 0; }
  bool isReadOnly() const { return (attributes & attr::readOnly) != 0; }
  bool isHidden() const { return (attributes & attr::hidden) != 0; }
  bool isSystem() const { return (attributes & attr::system) != 0; }
};

// A directory as the names of its folders from the root: {} is the root,
// {"SUB", "DEEPER"} is \SUB\DEEPER. "." and ".." are not resolved here.
using DirPath = std::span<const std::string>;

// Receives a file's bytes in order; returns false to stop the reading.
using ChunkSink = std::function<bool(std::span<const std::uint8_t> chunk)>;

// Where a volume lies in its source: `length` bytes from `offset` (a
// partition of a hard-disk image), cut at the end of the source. The volume
// reads nothing outside its extent, whatever its boot sector claims.
struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = std::numeric_limits<std::uint64_t>::max();
};

class Volume {
 public:
  struct Opened;
  // Reads the boot sector and the first FAT of the volume at `extent` (by
  // default the whole source). The source must outlive the volume; the
  // volume reads it again for every directory and file.
  static Opened open(ByteSource& source, Extent extent = {});

  const Geometry& geometry() const { return geometry_; }
  // The bytes of the source the volume lies in (its extent cut at the end
  // of the source).
  const Extent& extent() const { return extent_; }
  bool isFat12() const { return geometry_.isFat12(); }
  // Whether the boot sector held a parameter block (else the media byte
  // named the format).
  bool hasParameterBlock() const { return hasParameterBlock_; }

  // The volume label: the label entry of the root directory, else the
  // boot sector's label (not "NO NAME"); blanks at the end dropped.
  const std::optional<std::string>& label() const { return label_; }
  // The volume serial of the boot sector's extended parameter block.
  std::optional<std::uint32_t> serial() const { return serial_; }

  // Free clusters of the first FAT times the cluster size.
  std::uint64_t freeBytes() const { return std::uint64_t{freeClusters_} * geometry_.clusterBytes(); }
  std::uint64_t totalDataBytes() const { return std::uint64_t{geometry_.clusterCount()} * geometry_.clusterBytes(); }

  // The files and folders of a directory in disk order.
  Status list(DirPath directory, std::vector<Entry>& entries);
  // The entry `name` ("NAME.EXT") of `directory`.
  Status find(DirPath directory, std::string_view name, Entry& entry);
  // Streams the whole file to `sink` in chunks. The cluster chain is checked
  // against the size before the first byte goes out: a chain that is cut
  // short, loops or leaves the image gives `damaged` and no bytes. A chain
  // longer than the size is read as DOS reads it, up to the size.
  Status readFile(DirPath directory, std::string_view name, const ChunkSink& sink);
  Status readFile(const Entry& entry, const ChunkSink& sink);

 private:
  Volume(ByteSource& source, const Extent& extent, const Geometry& geometry)
      : source_(&source), extent_(extent), geometry_(geometry) {}
  std::uint32_t fatEntry(std::uint32_t cluster) const;
  std::uint64_t clusterOffset(std::uint32_t cluster) const;
  Status chain(std::uint32_t first, std::optional<std::uint64_t> needed, std::vector<std::uint32_t>& clusters) const;
  // The writer of a volume reads it through the reader's own walks and
  // keeps the FAT held here as it changes it.
  friend class VolumeWriter;
  friend class VolumeCheck;
  // An entry with its stored name (a to z upper-cased), which lookups
  // compare, and where it lies (from the start of the volume).
  struct Listed {
    StoredName stored;
    Entry entry;
    std::uint64_t slot = 0;
  };
  // The entries of a directory; with `only`, just the entry of that stored
  // name (or none), read no further than it.
  Status readDirectory(std::uint32_t firstCluster, bool root, std::vector<Listed>& entries,
                       std::optional<std::string>* rootLabel, const StoredName* only = nullptr);
  // Hands the directory's bytes to `take` a piece at a time (the root
  // whole, a subdirectory a cluster at a time) with where each lies, until
  // it returns false. A subdirectory's whole chain is checked first, every
  // cluster of it inside the image, so that a broken directory is a read
  // error whatever is asked of it.
  using DirectoryPiece = std::function<bool(std::uint64_t at, std::span<const std::uint8_t> bytes)>;
  Status readDirectoryPieces(std::uint32_t firstCluster, bool root, const DirectoryPiece& take);
  // Where the directory `directory` starts: the root, or a first cluster.
  Status locate(DirPath directory, bool& root, std::uint32_t& firstCluster);
  Status readRun(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& buffer, const ChunkSink& sink);
  // Offsets from here on are from the start of the volume.
  bool inImage(std::uint64_t offset, std::uint64_t length) const;
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const;

  ByteSource* source_;
  Extent extent_;
  Geometry geometry_;
  bool hasParameterBlock_ = true;
  std::vector<std::uint8_t> fat_;
  std::uint32_t freeClusters_ = 0;
  std::optional<std::string> label_;
  std::optional<std::uint32_t> serial_;
};

struct Volume::Opened {
  Status status = Status::notFat;
  std::optional<Volume> volume;  // set when status is ok
};

}  // namespace qv::fat
