#include "disks/iso_image_disk.h"

#include "disks/image_disk.h"
#include "disks/iso/iso_volume.h"
#include "dos/dos_name.h"

namespace qv {

namespace {

// DOS with its CD-ROM extensions reaches the disc as a network drive, and
// every request that would write (create, delete, rename, make or remove a
// directory) comes back as DOS error 5, access denied: COPY then prints
// "Access denied" and BASIC reports error 75. DOSBox's CD-ROM drive does the
// same (dosbox-staging, src/dos/drive_iso.cpp: FileCreate, FileUnlink,
// MakeDir, RemoveDir and Rename set DOSERR_ACCESS_DENIED).
constexpr DosFault kCdRomWrite = DosFault::AccessDenied;

DosFault faultOf(iso::Status status) {
  switch (status) {
    case iso::Status::ok:
    case iso::Status::stopped: return DosFault::None;
    case iso::Status::notFound: return DosFault::FileNotFound;
    case iso::Status::pathNotFound:
    case iso::Status::notDirectory:
    case iso::Status::isDirectory: return DosFault::PathNotFound;
    case iso::Status::notIso:
    case iso::Status::damaged:
    case iso::Status::readError: break;
  }
  return DosFault::ReadError;
}

bool isVisible(const iso::Entry& entry) {
  return !entry.hidden && isValidDosName(entry.name) && dosUpper(entry.name) == entry.name;
}

class IsoDirectory final : public ImageDirectory {
 public:
  IsoDirectory(iso::Volume& volume, std::vector<DosEntry> entries, std::vector<iso::Entry> files)
      : ImageDirectory(std::move(entries), kCdRomWrite), volume_(volume), files_(std::move(files)) {}

  DosFault readFile(const DosEntry& file, const ByteSink& sink) override {
    for (const iso::Entry& entry : files_)
      if (entry.name == file.dosName && !entry.directory) return faultOf(volume_.readFile(entry, sink));
    return DosFault::FileNotFound;
  }

 private:
  iso::Volume& volume_;
  std::vector<iso::Entry> files_;  // the visible entries as the volume gave them
};

class IsoImageDisk final : public Disk {
 public:
  IsoImageDisk(std::unique_ptr<fat::ByteSource> source, iso::Volume volume)
      : source_(std::move(source)), volume_(std::move(volume)) {}

  bool ready() override { return true; }

  DosFault findDirectory(const std::vector<std::string>& dirs) override {
    for (std::size_t depth = 0; depth < dirs.size(); ++depth) {
      iso::Entry entry;
      const iso::Status status = volume_.find(iso::DirPath(dirs.data(), depth), dirs[depth], entry);
      if (status == iso::Status::notFound) return DosFault::PathNotFound;
      if (const DosFault fault = faultOf(status); fault != DosFault::None) return fault;
      if (!entry.directory || !isVisible(entry)) return DosFault::PathNotFound;
    }
    return DosFault::None;
  }

  std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>& dirs, DosFault& fault) override {
    fault = findDirectory(dirs);
    if (fault != DosFault::None) return nullptr;
    std::vector<iso::Entry> listed;
    if (const iso::Status status = volume_.list(dirs, listed); status != iso::Status::ok) {
      fault = faultOf(status);
      return nullptr;
    }
    std::vector<DosEntry> entries;
    std::vector<iso::Entry> visible;
    for (iso::Entry& entry : listed) {
      if (!isVisible(entry)) continue;
      entries.push_back(DosEntry{entry.name, entry.name, entry.directory});
      visible.push_back(std::move(entry));
    }
    return std::make_unique<IsoDirectory>(volume_, std::move(entries), std::move(visible));
  }

  // A CD has no room left: DOS shows 0 bytes free on it.
  std::optional<std::uint64_t> freeBytes() override { return 0; }
  // DOS's volume label of a CD is the first 11 characters of its volume
  // identifier.
  std::optional<std::string> label() override {
    std::string label = volume_.label().substr(0, 11);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    if (label.empty()) return std::nullopt;
    return label;
  }
  DosFault writeFault() const override { return kCdRomWrite; }

 private:
  std::unique_ptr<fat::ByteSource> source_;  // before the volume, which reads it
  iso::Volume volume_;
};

}  // namespace

std::unique_ptr<Disk> openIsoImageDisk(std::unique_ptr<fat::ByteSource> source) {
  iso::Volume::Opened opened = iso::Volume::open(*source);
  if (opened.status != iso::Status::ok || !opened.volume)
    return unreadableDisk(opened.status == iso::Status::notIso ? DosFault::Unformatted : DosFault::ReadError,
                          kCdRomWrite);
  return std::make_unique<IsoImageDisk>(std::move(source), std::move(*opened.volume));
}

}  // namespace qv
