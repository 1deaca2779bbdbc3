// What the disks of image files share. An image in the drive is only read:
// a directory is listed once, when it is opened, and its writes are refused
// with the fault of the medium (a diskette image is write-protected). A
// disk whose image cannot be read at all still is a disk in the drive, one
// that answers every read with its fault.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "dos/disk.h"

namespace qv {

class ImageDirectory : public DiskDirectory {
 public:
  ImageDirectory(std::vector<DosEntry> entries, DosFault writeFault)
      : entries_(std::move(entries)), writeFault_(writeFault) {}

  DosFault list(std::vector<DosEntry>& entries) override;
  DosFault find(std::string_view name, DosEntry& entry) override;
  DosFault makeDirectory(std::string_view name) override;
  // What matches stays, and says so; nothing matching is FileNotFound.
  DosFault deleteFiles(std::string_view pattern) override;
  CopyEnd copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) override;
  DosFault removeDirectory(std::string_view name) override;

 protected:
  const std::vector<DosEntry>& entries() const { return entries_; }

 private:
  std::vector<DosEntry> entries_;
  DosFault writeFault_;
};

// A disk whose every read fails with `readFault` (Unformatted: no file
// system found in it; ReadError: its structures cannot be read) and whose
// every write with `writeFault`.
std::unique_ptr<Disk> unreadableDisk(DosFault readFault, DosFault writeFault);

}  // namespace qv
