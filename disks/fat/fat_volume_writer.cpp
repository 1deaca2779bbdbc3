#include "disks/fat/fat_volume_writer.h"

#include <algorithm>
#include <array>
#include <map>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_entries.h"
#include "disks/fat/fat_names.h"

namespace qv::fat {

namespace {

// A new file's data is written a run of this many bytes at a time (or a
// cluster, if that is more).
constexpr std::size_t kRunBytes = 256 * 1024;
// No directory holds more entries (the reader looks no further).
constexpr std::size_t kMaxDirectoryEntries = 65536;
// How much a commit leaves to the next settling at most.
constexpr std::size_t kMostHeldBytes = 256 * 1024;
constexpr std::size_t kMostHeldCells = 65536;

using Slot = std::array<std::uint8_t, kEntryBytes>;

bool isLongNamePart(const Slot& raw) { return raw[0] != kDeletedEntry && (raw[11] & 0x3F) == attr::longName; }

}  // namespace

std::string_view writeStatusText(WriteStatus status) {
  switch (status) {
    case WriteStatus::ok: return "ok";
    case WriteStatus::badName: return "not a DOS name";
    case WriteStatus::diskFull: return "disk full";
    case WriteStatus::directoryFull: return "directory full";
    case WriteStatus::nameTaken: return "name taken";
    case WriteStatus::readOnly: return "read-only";
    case WriteStatus::notFound: return "not found";
    case WriteStatus::pathNotFound: return "path not found";
    case WriteStatus::notEmpty: return "directory not empty";
    case WriteStatus::damaged: return "damaged";
    case WriteStatus::readError: return "read error";
    case WriteStatus::writeError: return "write error";
  }
  return "unknown";
}

// ---- changes ----

Change Change::putFile(std::vector<std::string> directory, std::string name, FileData data, DosStamp stamp,
                       std::uint8_t attributes) {
  Change c;
  c.kind = Kind::putFile;
  c.directory = std::move(directory);
  c.name = std::move(name);
  c.data.emplace(std::move(data));
  c.stamp = stamp;
  c.attributes = attributes;
  return c;
}

Change Change::deleteFile(std::vector<std::string> directory, std::string name) {
  Change c;
  c.kind = Kind::deleteFile;
  c.directory = std::move(directory);
  c.name = std::move(name);
  return c;
}

Change Change::makeDirectory(std::vector<std::string> directory, std::string name, DosStamp stamp) {
  Change c;
  c.kind = Kind::makeDirectory;
  c.directory = std::move(directory);
  c.name = std::move(name);
  c.stamp = stamp;
  c.attributes = attr::directory;
  return c;
}

Change Change::removeDirectory(std::vector<std::string> directory, std::string name) {
  Change c;
  c.kind = Kind::removeDirectory;
  c.directory = std::move(directory);
  c.name = std::move(name);
  return c;
}

// ---- a new file's data ----

FileData::FileData(FileData&& other) noexcept
    : writer_(other.writer_),
      clusters_(std::move(other.clusters_)),
      pending_(std::move(other.pending_)),
      size_(other.size_),
      status_(other.status_) {
  other.clusters_.clear();
  other.writer_ = nullptr;
}

FileData& FileData::operator=(FileData&& other) noexcept {
  if (this == &other) return *this;
  release();
  writer_ = other.writer_;
  clusters_ = std::move(other.clusters_);
  pending_ = std::move(other.pending_);
  size_ = other.size_;
  status_ = other.status_;
  other.clusters_.clear();
  other.writer_ = nullptr;
  return *this;
}

FileData::~FileData() { release(); }

void FileData::release() {
  if (writer_ && !clusters_.empty()) writer_->unreserve(clusters_);
  clusters_.clear();
}

WriteStatus FileData::write(std::span<const std::uint8_t> bytes) {
  if (status_ != WriteStatus::ok) return status_;
  if (!writer_ || writer_->broken_) return status_ = WriteStatus::writeError;
  // A FAT file's size has 32 bits.
  if (bytes.size() > 0xFFFFFFFFu - size_) return status_ = WriteStatus::diskFull;
  size_ += bytes.size();
  const std::size_t run = std::max<std::size_t>(kRunBytes, writer_->clusterBytes());
  while (!bytes.empty() && status_ == WriteStatus::ok) {
    if (pending_.empty() && bytes.size() >= run) {
      status_ = writer_->writeRun(*this, bytes.first(run));
      bytes = bytes.subspan(run);
      continue;
    }
    const std::size_t take = std::min(run - pending_.size(), bytes.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (pending_.size() == run) {
      status_ = writer_->writeRun(*this, pending_);
      pending_.clear();
    }
  }
  return status_;
}

// ---- the writer ----

VolumeWriter::VolumeWriter(Volume& volume, DeferredStore& store)
    : volume_(&volume),
      store_(&store),
      reserved_(std::size_t{volume.geometry().clusterCount()} + 2),
      waitsForEntries_(reserved_.size()),
      allocation_(reserved_.size()) {}

std::uint64_t VolumeWriter::freeBytes() const {
  return std::uint64_t{volume_->freeClusters_ - reservedCount_} * clusterBytes();
}

bool VolumeWriter::isFree(std::uint32_t cluster) const {
  return !reserved_[cluster] && !waitsForEntries_[cluster] && volume_->fatEntry(cluster) == 0;
}

bool VolumeWriter::reserve(std::uint32_t count, std::vector<std::uint32_t>& clusters) {
  // Clusters freed since the last settling may still hold what an entry on
  // the disk leads to: they are taken only once that entry is gone there.
  if (count > volume_->freeClusters_ - reservedCount_ - freedCount_) {
    if (count > volume_->freeClusters_ - reservedCount_ || !settle()) return false;
  }
  const std::size_t before = clusters.size();
  const std::uint32_t last = lastCluster();
  // From where the last search ended, round to it: files made one after
  // another lie one after another.
  for (std::uint32_t looked = 0, c = cursor_; looked < last - 1 && clusters.size() - before < count; ++looked) {
    if (isFree(c)) {
      reserved_[c] = true;
      ++reservedCount_;
      clusters.push_back(c);
    }
    c = c == last ? 2 : c + 1;
    cursor_ = c;
  }
  if (clusters.size() - before == count) return true;
  // The count of free clusters said otherwise: a FAT that changed under us.
  unreserve(std::span(clusters).subspan(before));
  clusters.resize(before);
  return false;
}

void VolumeWriter::unreserve(std::span<const std::uint32_t> clusters) {
  for (std::uint32_t c : clusters) {
    if (!reserved_[c]) continue;
    reserved_[c] = false;
    --reservedCount_;
  }
}

WriteStatus VolumeWriter::writeRun(FileData& file, std::span<const std::uint8_t> bytes) {
  if (broken_) return WriteStatus::writeError;
  const std::uint32_t size = clusterBytes();
  const auto count = static_cast<std::uint32_t>((bytes.size() + size - 1) / size);
  std::vector<std::uint32_t> taken;
  if (!reserve(count, taken)) return broken_ ? WriteStatus::writeError : WriteStatus::diskFull;
  file.clusters_.insert(file.clusters_.end(), taken.begin(), taken.end());
  return writeClusters(taken, bytes);
}

WriteStatus VolumeWriter::writeClusters(std::vector<std::uint32_t>& clusters, std::span<const std::uint8_t> bytes) {
  const std::uint32_t size = clusterBytes();
  // Clusters in a row are written at once; the last one's rest is zeros,
  // so that no earlier file's bytes stay behind the new file's end.
  for (std::size_t i = 0; i < clusters.size() && !bytes.empty();) {
    std::size_t j = i + 1;
    while (j < clusters.size() && clusters[j] == clusters[j - 1] + 1) ++j;
    const std::size_t length = std::min<std::size_t>(bytes.size(), (j - i) * std::size_t{size});
    if (!write(volume_->clusterOffset(clusters[i]), bytes.first(length))) return WriteStatus::writeError;
    bytes = bytes.subspan(length);
    if (bytes.empty() && length % size != 0) {
      const std::vector<std::uint8_t> zeros(size - length % size, 0);
      if (!write(volume_->clusterOffset(clusters[i]) + length, zeros)) return WriteStatus::writeError;
    }
    i = j;
  }
  return WriteStatus::ok;
}

bool VolumeWriter::inVolume(std::uint64_t offset, std::size_t length) const {
  // Never before the first FAT nor past the volume, whatever the caller
  // computed.
  const std::uint64_t end = std::min(volume_->geometry().totalBytes(), volume_->extent().length);
  const std::uint64_t firstWritable =
      std::uint64_t{volume_->geometry().firstFatSector()} * volume_->geometry().bytesPerSector;
  return offset >= firstWritable && offset <= end && length <= end - offset;
}

bool VolumeWriter::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (broken_) return false;
  if (!inVolume(offset, bytes.size()) || !store_->writeAt(volume_->extent().offset + offset, bytes)) {
    broken_ = true;
    return false;
  }
  writtenSinceFlush_ = true;
  return true;
}

void VolumeWriter::writeLater(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!inVolume(offset, bytes.size())) {
    broken_ = true;
    return;
  }
  store_->defer(volume_->extent().offset + offset, bytes);
}

bool VolumeWriter::flush() {
  if (broken_) return false;
  if (!writtenSinceFlush_) return true;
  if (!store_->flush()) {
    broken_ = true;
    return false;
  }
  writtenSinceFlush_ = false;
  return true;
}

void VolumeWriter::setCell(std::uint32_t cluster, std::uint16_t value) {
  const bool was = volume_->fatEntry(cluster) == 0;
  setFatCell(volume_->fat_, fat12(), cluster, value);
  const bool now = value == 0;
  if (was && !now) --volume_->freeClusters_;
  if (!was && now) ++volume_->freeClusters_;
}

std::vector<std::uint32_t> VolumeWriter::sectorsOf(std::span<const std::uint32_t> cells) const {
  std::vector<std::uint32_t> sectors;
  const std::uint32_t sector = volume_->geometry().bytesPerSector;
  for (std::uint32_t c : cells) {
    const std::size_t at = fatCellOffset(fat12(), c);
    sectors.push_back(static_cast<std::uint32_t>(at / sector));
    sectors.push_back(static_cast<std::uint32_t>((at + 1) / sector));
  }
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
  return sectors;
}

bool VolumeWriter::writeFatSectors(std::span<const std::uint32_t> sectors, bool withHeld) {
  const Geometry& g = volume_->geometry();
  // What the FAT may say on the disk now: the FAT as it is, but for the
  // cells whose change waits for the entries, which keep their old values.
  std::vector<std::uint8_t> fat = volume_->fat_;
  if (withHeld)
    for (const auto& [cell, old] : heldCells_) setFatCell(fat, fat12(), cell, old);
  // Every FAT in turn, the first one first: stopped in between, the copies
  // differ only in the cells being written.
  for (std::uint32_t copy = 0; copy < g.fatCount; ++copy) {
    const std::uint64_t start =
        (std::uint64_t{g.firstFatSector()} + std::uint64_t{copy} * g.sectorsPerFat) * g.bytesPerSector;
    for (std::size_t i = 0; i < sectors.size();) {
      std::size_t j = i + 1;
      while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1) ++j;
      const std::size_t from = std::size_t{sectors[i]} * g.bytesPerSector;
      const std::size_t to = std::min(fat.size(), (std::size_t{sectors[j - 1]} + 1) * g.bytesPerSector);
      if (from < to && !write(start + from, std::span(fat).subspan(from, to - from))) return false;
      i = j;
    }
  }
  return true;
}

bool VolumeWriter::settle() {
  if (broken_) return false;
  if (!store_->holds() && heldCells_.empty()) return true;
  // What was written so far (data, chains, new directories' clusters) on
  // the disk before the entries that lead to it; the entries, and the links
  // that chain clusters to the directories they grow, before the frees.
  std::vector<std::uint32_t> links, frees;
  for (const auto& [cell, old] : heldCells_) (volume_->fatEntry(cell) == 0 ? frees : links).push_back(cell);
  if (!flush()) return false;
  if (!store_->release()) {
    broken_ = true;
    return false;
  }
  writtenSinceFlush_ = true;
  for (std::uint32_t c : links) heldCells_.erase(c);
  if (!writeFatSectors(sectorsOf(links), true)) return false;
  if (!frees.empty()) {
    if (!flush()) return false;
    heldCells_.clear();
    if (!writeFatSectors(sectorsOf(frees), false)) return false;
  }
  heldCells_.clear();
  std::fill(waitsForEntries_.begin(), waitsForEntries_.end(), false);
  freedCount_ = 0;
  return true;
}

bool VolumeWriter::finish() { return settle() && flush(); }

// ---- a commit ----

// A directory that changes of the commit act in: its entries as they lie,
// the slots the commit gives out, and the clusters it grows by.
struct VolumeWriter::DirectoryPlan {
  std::vector<std::string> path;
  bool root = true;
  std::uint32_t firstCluster = 0;
  Status status = Status::ok;
  std::vector<std::uint32_t> clusters;  // a subdirectory's chain
  std::vector<std::uint64_t> slotAt;    // where each slot lies
  std::vector<Slot> slots;
  std::size_t end = 0;  // the first slot no entry follows (or slots.size())
  std::vector<bool> given;
  std::map<StoredName, Volume::Listed> entries;  // what the reader finds, by stored name
  std::vector<std::uint32_t> grownBy;
  std::vector<std::vector<std::uint8_t>> grownBytes;
  std::size_t highestNew = 0;  // the highest slot given past `end`, plus one; 0: none
};

struct VolumeWriter::Planned {
  Change* change = nullptr;
  DirectoryPlan* directory = nullptr;
  StoredName stored{};
  std::optional<Volume::Listed> existing;
  std::size_t slot = 0;                      // where the entry goes (a new one)
  std::vector<std::uint64_t> longNameSlots;  // the long-name parts before an entry that goes
  std::vector<std::uint32_t> freed;          // clusters freed once the entries are written
  std::vector<std::uint32_t> newClusters;    // a new directory's cluster
  std::uint32_t firstCluster = 0;            // of the new entry
};

WriteStatus VolumeWriter::commit(Change change) {
  commit(std::span<Change>(&change, 1));
  return change.status;
}

WriteStatus VolumeWriter::commit(std::span<Change> changes) {
  if (broken_) {
    for (Change& c : changes) c.status = WriteStatus::writeError;
    return WriteStatus::writeError;
  }
  const std::uint32_t slotsPerCluster = clusterBytes() / kEntryBytes;
  std::map<std::vector<std::string>, DirectoryPlan> directories;
  std::vector<Planned> planned;

  // The directory a change acts in, read once for the commit.
  const auto directoryOf = [&](const std::vector<std::string>& path) -> DirectoryPlan& {
    auto [it, made] = directories.try_emplace(path);
    DirectoryPlan& d = it->second;
    if (!made) return d;
    d.path = path;
    d.status = volume_->locate(path, d.root, d.firstCluster);
    if (d.status != Status::ok) return d;
    if (!d.root) d.status = volume_->chain(d.firstCluster, std::nullopt, d.clusters);
    if (d.status != Status::ok) return d;
    d.status =
        volume_->readDirectoryPieces(d.firstCluster, d.root, [&](std::uint64_t at, std::span<const std::uint8_t> b) {
          for (std::size_t i = 0; i + kEntryBytes <= b.size(); i += kEntryBytes) {
            Slot s;
            std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(i), kEntryBytes, s.begin());
            d.slots.push_back(s);
            d.slotAt.push_back(at + i);
          }
          return true;
        });
    if (d.status != Status::ok) return d;
    d.end = d.slots.size();
    for (std::size_t i = 0; i < d.slots.size(); ++i)
      if (d.slots[i][0] == kEndOfDirectory) {
        d.end = i;
        break;
      }
    d.given.assign(d.slots.size(), false);
    std::vector<Volume::Listed> listed;
    d.status = volume_->readDirectory(d.firstCluster, d.root, listed, nullptr);
    for (Volume::Listed& l : listed) d.entries.emplace(l.stored, std::move(l));
    return d;
  };
  const auto statusOf = [](Status s) {
    switch (s) {
      case Status::pathNotFound:
      case Status::notDirectory:
      case Status::notFound: return WriteStatus::pathNotFound;
      case Status::readError: return WriteStatus::readError;
      default: return WriteStatus::damaged;
    }
  };
  const auto indexOf = [](const DirectoryPlan& d, std::uint64_t at) {
    return static_cast<std::size_t>(std::lower_bound(d.slotAt.begin(), d.slotAt.end(), at) - d.slotAt.begin());
  };

  // What each change finds, and whether it may go on.
  for (Change& change : changes) {
    change.status = WriteStatus::ok;
    Planned p;
    p.change = &change;
    const std::optional<StoredName> stored = storedNameFor(change.name);
    if (!stored || !isStorableName(*stored) || displayName(*stored) != change.name) {
      change.status = WriteStatus::badName;
      continue;
    }
    p.stored = *stored;
    DirectoryPlan& d = directoryOf(change.directory);
    if (d.status != Status::ok) {
      change.status = statusOf(d.status);
      continue;
    }
    p.directory = &d;
    const auto found = d.entries.find(p.stored);
    if (found != d.entries.end()) p.existing = found->second;
    // No two changes of a commit take one name.
    if (std::any_of(planned.begin(), planned.end(),
                    [&](const Planned& q) { return q.directory == &d && q.stored == p.stored; })) {
      change.status = WriteStatus::nameTaken;
      continue;
    }
    const auto sameCase = [&] { return storedNameOf(d.slots[indexOf(d, p.existing->slot)]) == p.stored; };
    const auto chainOf = [&](std::uint32_t first) {
      if (first != 0 && volume_->chain(first, std::nullopt, p.freed) != Status::ok)
        change.status = WriteStatus::damaged;
    };
    const auto longNameBefore = [&] {
      const std::size_t at = indexOf(d, p.existing->slot);
      const std::uint8_t sum = shortNameChecksum(storedNameOf(d.slots[at]));
      for (std::size_t i = at; i > 0 && isLongNamePart(d.slots[i - 1]) && d.slots[i - 1][13] == sum; --i) {
        p.longNameSlots.push_back(d.slotAt[i - 1]);
        if (d.slots[i - 1][0] & 0x40) break;  // the first part of the name
      }
    };
    const Entry* e = p.existing ? &p.existing->entry : nullptr;
    switch (change.kind) {
      case Change::Kind::putFile:
        if (!change.data) {
          change.status = WriteStatus::writeError;
        } else if (change.data->status() != WriteStatus::ok) {
          change.status = change.data->status();
        } else if (e && (e->isDirectory() || e->isHidden() || e->isSystem() || !sameCase())) {
          change.status = WriteStatus::nameTaken;
        } else if (e && e->isReadOnly()) {
          change.status = WriteStatus::readOnly;
        } else if (e) {
          chainOf(e->firstCluster);
        }
        break;
      case Change::Kind::deleteFile:
        if (!e || e->isDirectory()) {
          change.status = WriteStatus::notFound;
        } else if (e->isReadOnly()) {
          change.status = WriteStatus::readOnly;
        } else {
          chainOf(e->firstCluster);
          longNameBefore();
        }
        break;
      case Change::Kind::makeDirectory:
        if (e) {
          change.status = WriteStatus::nameTaken;
        } else if (!reserve(1, p.newClusters)) {
          change.status = WriteStatus::diskFull;
        }
        break;
      case Change::Kind::removeDirectory: {
        if (!e || !e->isDirectory()) {
          change.status = WriteStatus::notFound;
          break;
        }
        bool empty = true;
        const Status s = volume_->readDirectoryPieces(e->firstCluster, false, [&](std::uint64_t, auto bytes) {
          for (std::size_t i = 0; i + kEntryBytes <= bytes.size(); i += kEntryBytes) {
            Slot raw;
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), kEntryBytes, raw.begin());
            if (raw[0] == kEndOfDirectory) return false;
            if (raw[0] == kDeletedEntry || (raw[11] & 0x3F) == attr::longName || isDotEntry(storedNameOf(raw)))
              continue;
            empty = false;
            return false;
          }
          return true;
        });
        if (s != Status::ok) {
          change.status = statusOf(s);
        } else if (!empty) {
          change.status = WriteStatus::notEmpty;
        } else {
          chainOf(e->firstCluster);
          longNameBefore();
        }
        break;
      }
    }
    if (change.status != WriteStatus::ok) {
      unreserve(p.newClusters);
      continue;
    }
    planned.push_back(std::move(p));
  }

  // A new file's last bytes; a change whose data no longer fits is
  // refused, and takes no entry.
  for (Planned& p : planned) {
    Change& c = *p.change;
    if (c.kind != Change::Kind::putFile || c.data->pending_.empty()) continue;
    FileData& data = *c.data;
    data.status_ = writeRun(data, data.pending_);
    data.pending_.clear();
    c.status = data.status_;
  }
  std::erase_if(planned, [](const Planned& p) { return p.change->status != WriteStatus::ok; });
  for (Planned& p : planned) {
    if (p.change->kind == Change::Kind::putFile && !p.change->data->clusters_.empty())
      p.firstCluster = p.change->data->clusters_.front();
    if (p.change->kind == Change::Kind::makeDirectory) p.firstCluster = p.newClusters.front();
  }

  // Entries for the new names: the first free slot of the directory (a
  // deleted entry, or one at or past the end), else a cluster the
  // directory grows by.
  for (Planned& p : planned) {
    const bool takesSlot =
        !p.existing && (p.change->kind == Change::Kind::putFile || p.change->kind == Change::Kind::makeDirectory);
    if (!takesSlot) continue;
    DirectoryPlan& d = *p.directory;
    std::size_t slot = 0;
    while (slot < d.given.size() && (d.given[slot] || (slot < d.end && d.slots[slot][0] != kDeletedEntry))) ++slot;
    if (slot >= d.slots.size()) {
      const std::size_t grownSlots = d.grownBy.size() * slotsPerCluster;
      if (d.root || slot >= kMaxDirectoryEntries) {
        p.change->status = WriteStatus::directoryFull;
      } else if (slot >= d.slots.size() + grownSlots && !reserve(1, d.grownBy)) {
        p.change->status = WriteStatus::diskFull;
      } else if (slot >= d.slots.size() + grownSlots) {
        d.grownBytes.emplace_back(clusterBytes(), 0);
      }
      if (p.change->status != WriteStatus::ok) {
        unreserve(p.newClusters);
        continue;
      }
    }
    if (slot >= d.given.size()) d.given.resize(slot + 1, false);
    d.given[slot] = true;
    p.slot = slot;
    if (slot >= d.end) d.highestNew = std::max(d.highestNew, slot + 1);
  }
  std::erase_if(planned, [](const Planned& p) { return p.change->status != WriteStatus::ok; });

  // The bytes of each new entry.
  const auto entryOf = [&](const Planned& p) {
    std::vector<std::uint8_t> bytes(kEntryBytes);
    const Change& c = *p.change;
    if (c.kind == Change::Kind::makeDirectory)
      putEntry(bytes, p.stored, attr::directory, c.stamp, p.firstCluster, 0);
    else
      putEntry(bytes, p.stored, c.attributes, c.stamp, p.firstCluster, static_cast<std::uint32_t>(c.data->size()));
    // The emulators' DIR shows the creation stamp that later systems keep
    // beside DOS's own: the same time there.
    putCreationStamps(bytes, c.stamp);
    return bytes;
  };

  // 1. Data: what no entry leads to yet. New directories' first clusters,
  // the clusters directories grow by (with the entries that go there),
  // and the slots past a directory's end that its new end passes (which
  // must read as unused, not as what was left there). Long-name parts of
  // entries that go are marked deleted now: their file stays, under its
  // short name.
  bool failed = false;
  for (Planned& p : planned) {
    if (p.change->kind != Change::Kind::makeDirectory) continue;
    std::vector<std::uint8_t> bytes(clusterBytes(), 0);
    const std::uint32_t self = p.firstCluster;
    putEntry(bytes, dotName(), attr::directory, p.change->stamp, self, 0);
    putEntry(std::span(bytes).subspan(kEntryBytes), dotDotName(), attr::directory, p.change->stamp,
             p.directory->root ? 0 : p.directory->firstCluster, 0);
    putCreationStamps(bytes, p.change->stamp);
    putCreationStamps(std::span(bytes).subspan(kEntryBytes), p.change->stamp);
    failed = failed || !write(volume_->clusterOffset(self), bytes);
  }
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> entryWrites;
  for (Planned& p : planned) {
    const bool takesSlot =
        !p.existing && (p.change->kind == Change::Kind::putFile || p.change->kind == Change::Kind::makeDirectory);
    if (!takesSlot) continue;
    DirectoryPlan& d = *p.directory;
    if (p.slot < d.slots.size()) {
      entryWrites.emplace_back(d.slotAt[p.slot], entryOf(p));
    } else {
      const std::size_t grown = p.slot - d.slots.size();
      const std::vector<std::uint8_t> bytes = entryOf(p);
      std::copy(bytes.begin(), bytes.end(),
                d.grownBytes[grown / slotsPerCluster].begin() +
                    static_cast<std::ptrdiff_t>((grown % slotsPerCluster) * kEntryBytes));
    }
  }
  const std::vector<std::uint8_t> unused(kEntryBytes, 0);
  for (auto& [path, d] : directories) {
    for (std::size_t i = 0; i < d.grownBy.size(); ++i)
      failed = failed || !write(volume_->clusterOffset(d.grownBy[i]), d.grownBytes[i]);
    for (std::size_t i = d.end + 1; i <= d.highestNew && i < d.slots.size(); ++i) {
      if (std::all_of(d.slots[i].begin(), d.slots[i].end(), [](std::uint8_t b) { return b == 0; })) continue;
      failed = failed || !write(d.slotAt[i], unused);
    }
  }
  for (Planned& p : planned) {
    const DirectoryPlan& d = *p.directory;
    for (std::uint64_t at : p.longNameSlots) {
      Slot part = d.slots[indexOf(d, at)];
      part[0] = kDeletedEntry;
      failed = failed || !write(at, part);
    }
  }

  // 2. The chains, in every FAT; but a link that chains a cluster to the
  // directory it grows waits for the entries (in a directory with no end
  // mark left, it would show the cluster at once).
  std::vector<std::uint32_t> cells;
  if (!failed) {
    const std::uint16_t end = endOfChainMark(fat12());
    const auto chainUp = [&](std::span<const std::uint32_t> clusters) {
      if (!clusters.empty()) allocation_[clusters.front()] = ++chainsMade_;
      for (std::size_t i = 0; i < clusters.size(); ++i) {
        setCell(clusters[i], i + 1 == clusters.size() ? end : static_cast<std::uint16_t>(clusters[i + 1]));
        cells.push_back(clusters[i]);
      }
      unreserve(clusters);
    };
    for (Planned& p : planned) {
      if (p.change->kind == Change::Kind::putFile) chainUp(p.change->data->clusters_);
      if (p.change->kind == Change::Kind::makeDirectory) chainUp(p.newClusters);
    }
    for (auto& [path, d] : directories) {
      if (d.grownBy.empty()) continue;
      chainUp(d.grownBy);
      const std::uint32_t link = d.clusters.back();
      heldCells_.try_emplace(link, static_cast<std::uint16_t>(volume_->fatEntry(link)));
      setCell(link, static_cast<std::uint16_t>(d.grownBy.front()));
    }
    failed = !writeFatSectors(sectorsOf(cells), true);
  }
  // The clusters now belong to their files: nothing gives them back.
  for (Planned& p : planned) {
    if (p.change->kind == Change::Kind::putFile) p.change->data->clusters_.clear();
    p.newClusters.clear();
  }

  // 3. The entries, written once what they lead to is on the disk: a
  // replaced file's rewritten in place (the one write that switches it to
  // its new chain), a new one put in its slot, a deleted one marked.
  for (Planned& p : planned) {
    const Change& c = *p.change;
    if (c.kind == Change::Kind::putFile && p.existing) {
      entryWrites.emplace_back(p.existing->slot, entryOf(p));
    } else if (c.kind == Change::Kind::deleteFile || c.kind == Change::Kind::removeDirectory) {
      const DirectoryPlan& d = *p.directory;
      Slot raw = d.slots[indexOf(d, p.existing->slot)];
      raw[0] = kDeletedEntry;
      entryWrites.emplace_back(p.existing->slot, std::vector<std::uint8_t>(raw.begin(), raw.end()));
    }
  }
  if (!failed)
    for (const auto& [at, bytes] : entryWrites) writeLater(at, bytes);

  // 4. What no entry leads to any more is free, once the entries are on
  // the disk: until then the clusters are not given out again.
  if (!failed) {
    for (Planned& p : planned) {
      for (std::uint32_t c : p.freed) {
        heldCells_.try_emplace(c, static_cast<std::uint16_t>(volume_->fatEntry(c)));
        setCell(c, 0);
        if (!waitsForEntries_[c]) ++freedCount_;
        waitsForEntries_[c] = true;
      }
    }
  }
  // Held back without bound, the entries would cost memory and, at a kill,
  // more of the work.
  if (!failed && (store_->heldBytes() > kMostHeldBytes || heldCells_.size() > kMostHeldCells)) failed = !settle();
  if (failed || broken_) {
    for (Planned& p : planned) p.change->status = WriteStatus::writeError;
    return WriteStatus::writeError;
  }
  return WriteStatus::ok;
}

}  // namespace qv::fat
