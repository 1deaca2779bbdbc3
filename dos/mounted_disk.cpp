#include "dos/mounted_disk.h"

#include <algorithm>

namespace qv {

namespace {

// A directory of a drive that takes no writes: read as the disk's own,
// every write refused with the drive's fault.
class ReadOnlyDirectory final : public DiskDirectory {
 public:
  ReadOnlyDirectory(std::unique_ptr<DiskDirectory> inner, DosFault fault) : inner_(std::move(inner)), fault_(fault) {}

  DosFault list(std::vector<DosEntry>& entries) override { return inner_->list(entries); }
  DosFault find(std::string_view name, DosEntry& entry) override { return inner_->find(name, entry); }
  DosFault readFile(const DosEntry& file, const ByteSink& sink) override { return inner_->readFile(file, sink); }
  std::string contentToken(const DosEntry& file) override { return inner_->contentToken(file); }
  std::optional<host::LocalTime> modified(const DosEntry& file) override { return inner_->modified(file); }
  DosFault makeDirectory(std::string_view) override { return fault_; }
  DosFault removeDirectory(std::string_view name) override {
    DosEntry entry;
    if (inner_->find(name, entry) != DosFault::None || !entry.directory) return DosFault::PathNotFound;
    return fault_;
  }
  DosFault deleteFiles(std::string_view pattern) override {
    std::vector<DosEntry> entries;
    if (const DosFault fault = inner_->list(entries); fault != DosFault::None) return fault;
    return refusedDeletion(entries, pattern, fault_);
  }
  CopyEnd copyIn(std::string_view, DiskDirectory&, const DosEntry&) override { return {fault_, false}; }
  // No host program may work in it: what it wrote would land on the host.
  NativeHandle hostFolder() const override { return kNoHandle; }

 private:
  std::unique_ptr<DiskDirectory> inner_;
  DosFault fault_;
};

class MountedDisk final : public Disk {
 public:
  MountedDisk(std::unique_ptr<Disk> inner, DriveOptions options) : inner_(std::move(inner)), options_(options) {}

  bool ready() override { return inner_->ready(); }
  std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>& dirs, DosFault& fault) override {
    std::unique_ptr<DiskDirectory> directory = inner_->openDirectory(dirs, fault);
    const DosFault refusal = ownWriteFault();
    if (!directory || refusal == DosFault::None) return directory;
    return std::make_unique<ReadOnlyDirectory>(std::move(directory), refusal);
  }
  DosFault findDirectory(const std::vector<std::string>& dirs) override { return inner_->findDirectory(dirs); }
  std::optional<std::uint64_t> freeBytes() override {
    std::optional<std::uint64_t> free = inner_->freeBytes();
    // A CD has no room left: DOS shows 0 bytes free on it.
    if (free && options_.cdRom) return 0;
    // No more than the line sets, nor than the host holds.
    if (free && options_.freeBytes) return std::min(*free, *options_.freeBytes);
    return free;
  }
  std::optional<std::string> label() override { return options_.label ? options_.label : inner_->label(); }
  DosFault writeFault() const override {
    const DosFault refusal = ownWriteFault();
    return refusal != DosFault::None ? refusal : inner_->writeFault();
  }
  std::optional<std::filesystem::path> hostPath(const std::vector<std::string>& dirs) override {
    return inner_->hostPath(dirs);
  }
  std::optional<std::filesystem::path> writtenPath(const std::vector<std::string>& dirs) override {
    return inner_->writtenPath(dirs);
  }
  DosFault finishWrites() override { return inner_->finishWrites(); }
  std::optional<ImagePlace> imagePlace() const override { return inner_->imagePlace(); }

 private:
  // The fault the options give every write: the CD-ROM drive's, and the
  // emulator's on a drive mounted read-only (DOS error 5, access denied:
  // its DOS layer refuses every write on such a drive so).
  DosFault ownWriteFault() const {
    if (options_.cdRom) return kCdRomWriteFault;
    if (options_.readOnly) return DosFault::AccessDenied;
    return DosFault::None;
  }

  std::unique_ptr<Disk> inner_;
  DriveOptions options_;
};

}  // namespace

std::unique_ptr<Disk> mountedDisk(std::unique_ptr<Disk> disk, const DriveOptions& options) {
  const bool changesNothing = !options.cdRom && !options.readOnly && !options.freeBytes && !options.label;
  if (!disk || changesNothing) return disk;
  return std::make_unique<MountedDisk>(std::move(disk), options);
}

}  // namespace qv
