// Reading an ISO 9660 volume (a CD image) through a ByteSource, as DOS
// reads a CD through its CD-ROM extensions: the primary volume descriptor,
// its path table and its directories; Joliet's and Rock Ridge's names (a
// supplementary descriptor, the system use field of each record) are
// passed over. Read-only: nothing here writes.
//
// The reader trusts nothing on the disk. A structure that is broken or
// lies is the status `damaged` (the DOS layer reports a read error on that
// drive): a directory record that runs past its sector or its directory, a
// directory or file extent outside the image, a path table that is cut
// short, points outside the image or disagrees with the directories, a
// directory that is its own ancestor. Every read is checked against the
// size of the image first, and no buffer grows larger than the image.
//
// Entries come with their names in DOS form (iso_names.h); a later record
// whose DOS name is the same as an earlier one's is left out (DOS finds the
// first), so every listed entry is found under its listed name. Which names
// a DOS program may see is the DOS layer's rule, as for host folders.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disks/fat/fat_source.h"

namespace qv::iso {

// The bytes come through the same interface the FAT reader reads from.
using ByteSource = fat::ByteSource;
using MemorySource = fat::MemorySource;

enum class Status {
  ok,
  notIso,        // open: no ISO 9660 volume descriptor at sector 16
  damaged,       // a structure on the disk is broken or lies: a read error on the drive
  readError,     // the source could not be read
  notFound,      // no such file (or directory) in an existing directory
  pathNotFound,  // a directory of the path does not exist
  notDirectory,  // a directory of the path is a file
  isDirectory,   // readFile of a directory
  stopped,       // readFile: the sink asked to stop
};

std::string_view statusText(Status status);

// Whether `source` holds an ISO 9660 image: the standard identifier
// "CD001" (version 1) in the volume descriptor at sector 16. What the
// rest holds is found when the volume is opened.
bool isIso9660(ByteSource& source);

// The date and time a record carries, as recorded (the local time of the
// recording; the offset from Greenwich is passed over, as DOS shows it).
struct RecordedTime {
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const RecordedTime&) const = default;
};

// A piece of a file's data: `bytes` from `offset` in the image.
struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  bool operator==(const Extent&) const = default;
};

struct Entry {
  std::string name;        // DOS form: "README.TXT", "SUB"
  std::string identifier;  // as recorded: "README.TXT;1", "SUB"
  bool directory = false;
  bool hidden = false;       // the existence bit: DOS lists it as a hidden file
  bool interleaved = false;  // recorded in interleaved units, which DOS does not read here
  std::uint64_t size = 0;    // bytes of data (for a directory, of its records)
  RecordedTime recorded;
  std::vector<Extent> extents;  // one, or several for a file of many extents
  std::uint32_t block = 0;      // the logical block its extent starts in, as recorded
};

// A directory as the DOS names of its folders from the root: {} is the
// root, {"SUB", "DEEPER"} is \SUB\DEEPER. "." and ".." are not resolved here.
using DirPath = std::span<const std::string>;

// Receives a file's bytes in order; returns false to stop the reading.
using ChunkSink = std::function<bool(std::span<const std::uint8_t> chunk)>;

class Volume {
 public:
  struct Opened;
  // Reads the volume descriptors, the path table and the root directory.
  // The source must outlive the volume; directories are read once and kept.
  static Opened open(ByteSource& source);

  // The volume identifier, blanks at the end dropped.
  const std::string& label() const { return label_; }
  std::uint32_t blockSize() const { return blockSize_; }
  std::uint32_t volumeBlocks() const { return volumeBlocks_; }

  // The files and folders of a directory in the order of its records.
  Status list(DirPath directory, std::vector<Entry>& entries);
  // The entry `name` (in DOS form, any case) of `directory`.
  Status find(DirPath directory, std::string_view name, Entry& entry);
  // Streams the whole file to `sink` in chunks. Every extent is checked
  // against the image first: a file that does not lie in the image whole,
  // or whose extents hold more than the image, gives `damaged` and no bytes.
  Status readFile(DirPath directory, std::string_view name, const ChunkSink& sink);
  Status readFile(const Entry& entry, const ChunkSink& sink);

 private:
  // A record of the path table: a directory, its parent's number (the root
  // is 1, its own parent) and the block its extent starts in.
  struct PathRecord {
    std::string identifier;
    std::uint32_t block = 0;
    std::uint32_t parent = 0;
  };
  struct Directory {
    std::uint32_t pathIndex = 0;  // its number in the path table
    std::vector<Entry> entries;
  };
  explicit Volume(ByteSource& source) : source_(&source) {}
  Status readPathTable(std::uint32_t block, std::uint32_t bytes);
  Status directoryAt(const Entry& record, std::uint32_t pathIndex, const Directory*& out);
  Status parseDirectory(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::vector<Entry>& entries) const;
  Status resolve(DirPath directory, const Directory*& out);
  bool inVolume(std::uint64_t offset, std::uint64_t length) const;

  ByteSource* source_;
  std::string label_;
  std::uint32_t blockSize_ = 2048;
  std::uint32_t volumeBlocks_ = 0;
  std::uint64_t limit_ = 0;  // the bytes of the volume that the image holds
  Entry root_;
  std::vector<PathRecord> pathTable_;
  // The number of each directory in the path table by its parent's number
  // and its identifier.
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> pathIndex_;
  // Directories read so far, by the block they start in.
  std::map<std::uint32_t, std::shared_ptr<const Directory>> directories_;
};

struct Volume::Opened {
  Status status = Status::notIso;
  std::optional<Volume> volume;  // set when status is ok
};

}  // namespace qv::iso
