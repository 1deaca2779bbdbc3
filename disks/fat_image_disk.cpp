#include "disks/fat_image_disk.h"

#include <optional>

#include "disks/fat/fat_volume.h"
#include "disks/image_disk.h"
#include "dos/dos_name.h"

namespace qv {

namespace {

DosFault faultOf(fat::Status status) {
  switch (status) {
    case fat::Status::ok:
    case fat::Status::stopped: return DosFault::None;
    case fat::Status::notFound: return DosFault::FileNotFound;
    case fat::Status::pathNotFound:
    case fat::Status::notDirectory:
    case fat::Status::isDirectory: return DosFault::PathNotFound;
    case fat::Status::notFat:
    case fat::Status::damaged:
    case fat::Status::readError: break;
  }
  return DosFault::ReadError;
}

bool isVisible(const fat::Entry& entry) {
  if (entry.isHidden() || entry.isSystem()) return false;
  return isValidDosName(entry.name) && dosUpper(entry.name) == entry.name;
}

class FatDirectory final : public ImageDirectory {
 public:
  FatDirectory(fat::Volume& volume, std::vector<DosEntry> entries, std::vector<fat::Entry> files)
      : ImageDirectory(std::move(entries), DosFault::WriteProtected), volume_(volume), files_(std::move(files)) {}

  DosFault readFile(const DosEntry& file, const ByteSink& sink) override {
    for (const fat::Entry& entry : files_)
      if (entry.name == file.dosName && !entry.isDirectory()) return faultOf(volume_.readFile(entry, sink));
    return DosFault::FileNotFound;
  }

 private:
  fat::Volume& volume_;
  std::vector<fat::Entry> files_;  // the visible entries as the volume gave them
};

class FatImageDisk final : public Disk {
 public:
  FatImageDisk(std::unique_ptr<fat::ByteSource> source, fat::Volume volume)
      : source_(std::move(source)), volume_(std::move(volume)) {}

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
    std::vector<DosEntry> entries;
    std::vector<fat::Entry> visible;
    for (fat::Entry& entry : listed) {
      if (!isVisible(entry)) continue;
      entries.push_back(DosEntry{entry.name, entry.name, entry.isDirectory()});
      visible.push_back(std::move(entry));
    }
    fault = DosFault::None;
    return std::make_unique<FatDirectory>(volume_, std::move(entries), std::move(visible));
  }

  std::optional<std::uint64_t> freeBytes() override { return volume_.freeBytes(); }
  std::optional<std::string> label() override { return volume_.label(); }
  DosFault writeFault() const override { return DosFault::WriteProtected; }

 private:
  std::unique_ptr<fat::ByteSource> source_;  // before the volume, which reads it
  fat::Volume volume_;
};

}  // namespace

std::unique_ptr<Disk> openFatImageDisk(std::unique_ptr<fat::ByteSource> source, fat::Extent extent) {
  fat::Volume::Opened opened = fat::Volume::open(*source, extent);
  if (opened.status != fat::Status::ok || !opened.volume)
    return unreadableDisk(opened.status == fat::Status::notFat ? DosFault::Unformatted : DosFault::ReadError,
                          DosFault::WriteProtected);
  return std::make_unique<FatImageDisk>(std::move(source), std::move(*opened.volume));
}

}  // namespace qv
