#include "disks/image_disk.h"

namespace qv {

DosFault ImageDirectory::list(std::vector<DosEntry>& entries) {
  entries = entries_;
  return DosFault::None;
}

DosFault ImageDirectory::find(std::string_view name, DosEntry& entry) {
  for (const DosEntry& e : entries_) {
    if (e.dosName != name) continue;
    entry = e;
    return DosFault::None;
  }
  return DosFault::FileNotFound;
}

DosFault ImageDirectory::makeDirectory(std::string_view) { return writeFault_; }

DosFault ImageDirectory::deleteFiles(std::string_view pattern) {
  return refusedDeletion(entries_, pattern, writeFault_);
}

CopyEnd ImageDirectory::copyIn(std::string_view, DiskDirectory&, const DosEntry&) { return {writeFault_, false}; }

DosFault ImageDirectory::removeDirectory(std::string_view name) {
  for (const DosEntry& e : entries_)
    if (e.directory && e.dosName == name) return writeFault_;
  return DosFault::PathNotFound;
}

namespace {

class UnreadableDisk final : public Disk {
 public:
  UnreadableDisk(DosFault readFault, DosFault writeFault) : readFault_(readFault), writeFault_(writeFault) {}
  bool ready() override { return true; }
  std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>&, DosFault& fault) override {
    fault = readFault_;
    return nullptr;
  }
  std::optional<std::uint64_t> freeBytes() override { return std::nullopt; }
  DosFault writeFault() const override { return writeFault_; }

 private:
  DosFault readFault_;
  DosFault writeFault_;
};

}  // namespace

std::unique_ptr<Disk> unreadableDisk(DosFault readFault, DosFault writeFault) {
  return std::make_unique<UnreadableDisk>(readFault, writeFault);
}

}  // namespace qv
