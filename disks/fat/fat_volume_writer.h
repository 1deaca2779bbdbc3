// Writing an existing FAT12 or FAT16 volume in place (a hard-disk image's
// partition, a bare volume), as DOS writes one, in an order that keeps
// every file that was there whole and readable at any moment, should the
// writing stop there (a kill, a power cut, a host disk that fills): at
// worst clusters are left allocated to no file.
//
//   a new file      its data into free clusters, then its chain into
//                   every FAT in turn; flush; its directory entry
//   a replaced one  the same, and its entry is rewritten in place to the
//                   new chain with one write; flush; the old chain freed
//   a deleted one   its entry marked deleted; flush; its chain freed
//   a directory     its first cluster (".", "..") written, then the FAT;
//                   flush; its entry in its parent
//
// Data and chains need no flush between them: until the entry is written
// the chain leads from no file (a power cut there leaves lost clusters,
// whichever of the two reached the disk). The flushes are shared: a commit
// writes its data and chains at once, and holds its entries back (reads
// see them at once, through the DeferredStore the volume is read through),
// and its frees, until the writer settles: one flush, every entry held,
// one flush, every free. It settles when the clusters held by frees are
// needed, when much is held, and at finish(); a freed cluster is not given
// out again before, as an entry on the disk may still lead to it. A
// directory that has no free entry left grows by a cluster written before
// the FAT chains it to the directory, which is done with the entries
// (where the directory has no end mark left, the link shows the cluster at
// once); slots past a directory's end mark that its new entries pass are
// cleared before them; a long name's parts go before the entry they name.
// Nothing outside the FATs, the root directory and the data area is
// written: not the boot sector, not the reserved sectors, nothing past the
// volume. The writer reads the volume through the reader, keeping the FAT
// the reader holds as it changes it, so that what it wrote reads back at
// once.
//
// A volume is written only when it is sound: open() walks every directory
// and every chain first, and refuses a volume that is cut short or whose
// chains are broken (into a free, reserved or bad cluster, out of the
// volume, looping, shorter than the file, shared by two files), since a
// cluster such a chain runs into might be given to a new file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disks/fat/fat_deferred_store.h"
#include "disks/fat/fat_time.h"
#include "disks/fat/fat_volume.h"

namespace qv::fat {

enum class WriteStatus {
  ok,
  badName,        // no upper-case 8.3 name DOS could store
  diskFull,       // not enough free clusters
  directoryFull,  // the root directory's fixed entries are all taken (a subdirectory at its most entries)
  nameTaken,      // the name is taken by a directory, a label, a hidden or system entry, or one in other case
  readOnly,       // the file to replace or delete carries the read-only attribute
  notFound,       // no such file (or directory, to remove)
  pathNotFound,   // a directory of the path does not exist
  notEmpty,       // a directory to remove still holds entries
  damaged,        // a structure read meanwhile is broken
  readError,      // the store could not be read
  writeError,     // the store's write or flush failed: no more writes are made
};

std::string_view writeStatusText(WriteStatus status);

class VolumeWriter;

// The bytes of a new file, written into free clusters as they come. Until
// a change puts them under a name they belong to no file: stopped there,
// the volume is as it was. Clusters that no file took are free again when
// it goes.
class FileData {
 public:
  FileData(FileData&& other) noexcept;
  FileData& operator=(FileData&& other) noexcept;
  ~FileData();

  // Appends bytes: diskFull once the free clusters do not hold them,
  // writeError when the store's write failed; then it stays so.
  WriteStatus write(std::span<const std::uint8_t> bytes);
  std::uint64_t size() const { return size_; }
  WriteStatus status() const { return status_; }

 private:
  friend class VolumeWriter;
  explicit FileData(VolumeWriter& writer) : writer_(&writer) {}
  void release();

  VolumeWriter* writer_;
  std::vector<std::uint32_t> clusters_;
  std::vector<std::uint8_t> pending_;  // bytes not yet written, less than a run
  std::uint64_t size_ = 0;
  WriteStatus status_ = WriteStatus::ok;
};

// One change of a commit. The changes of one commit are independent of
// each other: none acts in a directory that another makes or removes, no
// two have one name in one directory.
struct Change {
  enum class Kind { putFile, deleteFile, makeDirectory, removeDirectory };
  Kind kind = Kind::putFile;
  std::vector<std::string> directory;  // where, from the root
  std::string name;                    // "NAME.EXT", upper case
  std::optional<FileData> data;        // putFile: the file's bytes (a file of that name is replaced)
  std::uint8_t attributes = attr::archive;
  DosStamp stamp;  // putFile and makeDirectory: the time of the entry
  WriteStatus status = WriteStatus::ok;

  static Change putFile(std::vector<std::string> directory, std::string name, FileData data, DosStamp stamp,
                        std::uint8_t attributes = attr::archive);
  static Change deleteFile(std::vector<std::string> directory, std::string name);
  static Change makeDirectory(std::vector<std::string> directory, std::string name, DosStamp stamp);
  static Change removeDirectory(std::vector<std::string> directory, std::string name);
};

// Why a volume is not written at all.
enum class Refusal {
  none,
  truncated,  // the volume runs past the end of its image
  damaged,    // a broken chain or directory (the problem text names it)
  readError,
};

class VolumeWriter {
 public:
  struct Opened;
  // The writer of `volume`, which was opened over `store` (which holds the
  // entries back). Both must outlive the writer, and nothing else may write
  // the store meanwhile.
  static Opened open(Volume& volume, DeferredStore& store);

  VolumeWriter(VolumeWriter&&) = default;
  VolumeWriter& operator=(VolumeWriter&&) = delete;

  // A new file's bytes, to put under a name by a change.
  FileData newFile() { return FileData(*this); }

  // Makes the changes: their data and chains are written, their entries
  // and frees held back for the next settling (they read as made at once).
  // Each change gets its own status; one refused leaves the others going.
  // Returns writeError when the store failed (what was not yet on the disk
  // then never is: no more is written), else ok.
  WriteStatus commit(std::span<Change> changes);
  // One change alone: its status.
  WriteStatus commit(Change change);

  // Puts everything held back on the disk in the order above, and flushes
  // it: at the end of the writing. False when the store failed.
  bool finish();

  Volume& volume() const { return *volume_; }
  // Free clusters, less those that new files' data holds now.
  std::uint64_t freeBytes() const;
  // How many chains this writer had made when it gave out `cluster` last
  // (0: never): a file whose first cluster and this are the same is the
  // same file.
  std::uint32_t allocationOf(std::uint32_t cluster) const {
    return cluster < allocation_.size() ? allocation_[cluster] : 0;
  }

 private:
  friend class FileData;
  struct DirectoryPlan;
  struct Planned;
  VolumeWriter(Volume& volume, DeferredStore& store);

  bool fat12() const { return volume_->isFat12(); }
  std::uint32_t lastCluster() const { return volume_->geometry().clusterCount() + 1; }
  std::uint32_t clusterBytes() const { return volume_->geometry().clusterBytes(); }
  bool isFree(std::uint32_t cluster) const;
  // Takes `count` free clusters (not necessarily in a row); false, taking
  // none, when there are not that many.
  bool reserve(std::uint32_t count, std::vector<std::uint32_t>& clusters);
  void unreserve(std::span<const std::uint32_t> clusters);
  // Writes `bytes` (a whole number of clusters but for the last) into
  // `clusters`, in order.
  WriteStatus writeClusters(std::vector<std::uint32_t>& clusters, std::span<const std::uint8_t> bytes);
  WriteStatus writeRun(FileData& file, std::span<const std::uint8_t> bytes);
  // Offsets from the start of the volume, inside what may be written.
  bool inVolume(std::uint64_t offset, std::size_t length) const;
  bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void writeLater(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool flush();
  // Changes a cell of the FAT held in the reader.
  void setCell(std::uint32_t cluster, std::uint16_t value);
  // The FAT sectors that hold `cells`.
  std::vector<std::uint32_t> sectorsOf(std::span<const std::uint32_t> cells) const;
  // `sectors` into every FAT in turn, with the held cells at their old
  // values when `withHeld`.
  bool writeFatSectors(std::span<const std::uint32_t> sectors, bool withHeld);
  // The entries held back, then the cells waiting for them.
  bool settle();

  Volume* volume_;
  DeferredStore* store_;
  std::vector<bool> reserved_;
  std::uint32_t reservedCount_ = 0;
  std::uint32_t cursor_ = 2;  // where the search for a free cluster goes on
  // Cells whose change waits for the entries held back (the links of grown
  // directories, the frees), with the value they have on the disk.
  std::map<std::uint32_t, std::uint16_t> heldCells_;
  // Clusters freed whose free waits: not given out before it is made.
  std::vector<bool> waitsForEntries_;
  std::uint32_t freedCount_ = 0;
  std::vector<std::uint32_t> allocation_;
  std::uint32_t chainsMade_ = 0;
  bool writtenSinceFlush_ = false;
  bool broken_ = false;  // a write failed: nothing more is written
};

struct VolumeWriter::Opened {
  Refusal refusal = Refusal::none;
  std::string problem;  // what is wrong, as the rest of a sentence: "the chain of \QV\A.EXE loops"
  std::optional<VolumeWriter> writer;
};

}  // namespace qv::fat
