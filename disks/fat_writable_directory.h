// A directory of a FAT volume that is written in place (a hard-disk image
// on a fixed drive), as DOS writes one: what it lists, finds and reads is
// read again from the volume each time, so that it shows its own writes;
// its writes go through the volume's writer, in the order that keeps every
// earlier file whole (fat_volume_writer.h). DOS's rules on names and
// entries: a new entry has an upper-case 8.3 name, the archive attribute
// and the local time of its file's last write (a copy keeps its source's,
// as COPY does; a new directory gets the clock's); an entry DOS does not
// see (hidden, system, a name in other case) is neither replaced nor
// deleted, a read-only file neither replaced nor deleted.
#pragma once

#include <string>
#include <vector>

#include "disks/fat/fat_volume.h"
#include "disks/fat/fat_volume_writer.h"
#include "dos/disk.h"

namespace qv {

class FatWritableDirectory final : public DiskDirectory {
 public:
  FatWritableDirectory(fat::Volume& volume, fat::VolumeWriter& writer, std::vector<std::string> dirs)
      : volume_(volume), writer_(writer), dirs_(std::move(dirs)) {}

  DosFault list(std::vector<DosEntry>& entries) override;
  DosFault find(std::string_view name, DosEntry& entry) override;
  DosFault readFile(const DosEntry& file, const ByteSink& sink) override;
  std::optional<host::LocalTime> modified(const DosEntry& file) override;
  // Its entry's first cluster, when the writer gave it out, size and stamp.
  std::string contentToken(const DosEntry& file) override;

  DosFault makeDirectory(std::string_view name) override;
  DosFault removeDirectory(std::string_view name) override;
  DosFault deleteFiles(std::string_view pattern) override;
  CopyEnd copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) override;
  // All in one commit of the writer: one flush orders the writes of all.
  std::vector<CopyEnd> copyInAll(DiskDirectory& from, std::span<const DosEntry> files) override;

 private:
  struct Copy;
  // The visible entry `name` as the volume gives it.
  DosFault findEntry(std::string_view name, fat::Entry& entry);
  // The source's bytes into new clusters; the change that puts them under
  // `name`, or the end of a copy that cannot be made.
  CopyEnd prepare(std::string_view name, DiskDirectory& from, const DosEntry& file, std::vector<fat::Change>& changes);

  fat::Volume& volume_;
  fat::VolumeWriter& writer_;
  std::vector<std::string> dirs_;
};

}  // namespace qv
