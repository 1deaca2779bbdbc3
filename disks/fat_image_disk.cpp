#include "disks/fat_image_disk.h"

#include <optional>

#include "disks/fat/fat_deferred_store.h"
#include "disks/fat/fat_volume.h"
#include "disks/fat/fat_volume_writer.h"
#include "disks/fat_disk_rules.h"
#include "disks/fat_writable_directory.h"
#include "disks/image_disk.h"

namespace qv {

namespace {

using fat_disk::faultOf;
using fat_disk::isVisible;

class FatDirectory final : public ImageDirectory {
 public:
  FatDirectory(fat::Volume& volume, std::vector<DosEntry> entries, std::vector<fat::Entry> files)
      : ImageDirectory(std::move(entries), DosFault::WriteProtected), volume_(volume), files_(std::move(files)) {}

  DosFault readFile(const DosEntry& file, const ByteSink& sink) override {
    const fat::Entry* entry = entryOf(file);
    return entry ? faultOf(volume_.readFile(*entry, sink)) : DosFault::FileNotFound;
  }

  std::optional<host::LocalTime> modified(const DosEntry& file) override {
    const fat::Entry* entry = entryOf(file);
    if (!entry) return std::nullopt;
    return fat_disk::localTimeOf(*entry);
  }

 private:
  const fat::Entry* entryOf(const DosEntry& file) const {
    for (const fat::Entry& entry : files_)
      if (entry.name == file.dosName && !entry.isDirectory()) return &entry;
    return nullptr;
  }

  fat::Volume& volume_;
  std::vector<fat::Entry> files_;  // the visible entries as the volume gave them
};

class FatImageDisk final : public Disk {
 public:
  FatImageDisk(std::unique_ptr<fat::ByteSource> source, std::unique_ptr<fat::DeferredStore> deferred,
               fat::Volume volume, std::optional<ImagePlace> place)
      : source_(std::move(source)),
        deferred_(std::move(deferred)),
        volume_(std::move(volume)),
        place_(std::move(place)) {}
  ~FatImageDisk() override { finishWrites(); }

  DosFault finishWrites() override {
    if (!writer_) return DosFault::None;
    return writer_->finish() ? DosFault::None : DosFault::ReadError;
  }

  // Writes go through a writer of the volume from here on; false, with the
  // problem, when the volume is not sound enough to be written.
  bool makeWritable(std::string& problem) {
    fat::VolumeWriter::Opened opened = fat::VolumeWriter::open(volume_, *deferred_);
    switch (opened.refusal) {
      case fat::Refusal::none: break;
      case fat::Refusal::truncated:
        problem = "is cut short (" + opened.problem + "): name the whole image";
        return false;
      case fat::Refusal::damaged:
        problem = "is damaged (" + opened.problem +
                  "), and a write could damage its files: repair it with a disk checker (fsck.fat, CHKDSK) first";
        return false;
      case fat::Refusal::readError: problem = "cannot be read"; return false;
    }
    writer_.emplace(std::move(*opened.writer));
    return true;
  }

  bool ready() override { return true; }

  // Each element must be a visible directory of the one before; what the
  // last one holds is not read, as DOS finds a directory by its entry.
  DosFault findDirectory(const std::vector<std::string>& dirs) override {
    for (std::size_t depth = 0; depth < dirs.size(); ++depth) {
      fat::Entry entry;
      const fat::DirPath parent(dirs.data(), depth);
      const fat::Status status = volume_.find(parent, dirs[depth], entry);
      if (status == fat::Status::notFound) return DosFault::PathNotFound;
      if (const DosFault fault = faultOf(status); fault != DosFault::None) return fault;
      if (!entry.isDirectory() || !isVisible(entry)) return DosFault::PathNotFound;
    }
    return DosFault::None;
  }

  std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>& dirs, DosFault& fault) override {
    fault = findDirectory(dirs);
    if (fault != DosFault::None) return nullptr;
    std::vector<fat::Entry> listed;
    if (const fat::Status status = volume_.list(dirs, listed); status != fat::Status::ok) {
      fault = faultOf(status);
      return nullptr;
    }
    fault = DosFault::None;
    if (writer_) return std::make_unique<FatWritableDirectory>(volume_, *writer_, dirs);
    std::vector<DosEntry> entries;
    std::vector<fat::Entry> visible;
    for (fat::Entry& entry : listed) {
      if (!isVisible(entry)) continue;
      entries.push_back(DosEntry{entry.name, entry.name, entry.isDirectory()});
      visible.push_back(std::move(entry));
    }
    return std::make_unique<FatDirectory>(volume_, std::move(entries), std::move(visible));
  }

  std::optional<std::uint64_t> freeBytes() override { return writer_ ? writer_->freeBytes() : volume_.freeBytes(); }
  std::optional<std::string> label() override { return volume_.label(); }
  DosFault writeFault() const override { return writer_ ? DosFault::None : DosFault::WriteProtected; }
  std::optional<ImagePlace> imagePlace() const override { return place_; }

 private:
  std::unique_ptr<fat::ByteSource> source_;       // before the volume, which reads it
  std::unique_ptr<fat::DeferredStore> deferred_;  // over the source, when the volume is written
  fat::Volume volume_;
  std::optional<ImagePlace> place_;
  std::optional<fat::VolumeWriter> writer_;  // after the volume, which it writes
};

}  // namespace

std::unique_ptr<Disk> openFatImageDisk(std::unique_ptr<fat::ByteSource> source, fat::Extent extent,
                                       std::optional<Disk::ImagePlace> place) {
  fat::Volume::Opened opened = fat::Volume::open(*source, extent);
  if (opened.status != fat::Status::ok || !opened.volume)
    return unreadableDisk(opened.status == fat::Status::notFat ? DosFault::Unformatted : DosFault::ReadError,
                          DosFault::WriteProtected);
  return std::make_unique<FatImageDisk>(std::move(source), nullptr, std::move(*opened.volume), std::move(place));
}

std::unique_ptr<Disk> openWritableFatImageDisk(std::unique_ptr<fat::ByteStore> store, fat::Extent extent,
                                               Disk::ImagePlace place, std::string& problem) {
  // The volume is read through what holds its entries back, so that it
  // reads what was written at once.
  auto deferred = std::make_unique<fat::DeferredStore>(*store);
  fat::Volume::Opened opened = fat::Volume::open(*deferred, extent);
  if (opened.status != fat::Status::ok || !opened.volume) {
    problem = opened.status == fat::Status::readError ? "cannot be read" : "holds a FAT volume that cannot be read";
    return nullptr;
  }
  auto disk = std::make_unique<FatImageDisk>(std::move(store), std::move(deferred), std::move(*opened.volume),
                                             std::move(place));
  if (!disk->makeWritable(problem)) return nullptr;
  return disk;
}

}  // namespace qv
