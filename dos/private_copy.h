// A directory of a disk that has no host folders (a hard-disk image),
// copied with everything below it into a private host folder for a host
// program to run in; once the program has ended, what it made, changed or
// deleted there, subfolders included, is written back into the directory
// through the disk, and the private folder goes. Nothing else is written:
// a file the program left as it was copied is not written again.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/disk.h"
#include "dos/dos_fault.h"

namespace qv {

class PrivateCopy {
 public:
  // Copies `dirs` of `disk` into a new private folder, a folder disk that
  // `opener` makes. Null, with the fault met (a read fault of the disk, or
  // the copy's own: DiskFull, CannotCreate), when it cannot be made; no
  // folder is left behind then.
  static std::unique_ptr<PrivateCopy> make(Disk& disk, const std::vector<std::string>& dirs, const DiskOpener& opener,
                                           DosFault& fault);
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  // The private folder, held open: the program's working folder.
  NativeHandle folder() const { return root_->hostFolder(); }

  // Writes back what changed in the private folder since it was made. The
  // fault of the first change that could not be written (the others were),
  // None when every one was.
  DosFault writeBack();

 private:
  // What a file of the copy was when it was made: a file that is still so
  // is the one copied.
  struct Known {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const Known&) const = default;
  };
  using Path = std::vector<std::string>;

  PrivateCopy(Disk& disk, Path dirs, std::filesystem::path folder)
      : disk_(disk), dirs_(std::move(dirs)), path_(std::move(folder)) {}
  static std::optional<Known> knownOf(NativeHandle folder, const std::string& hostName);
  DosFault copyIn(const Path& below);
  DosFault writeBack(const Path& below);
  DosFault removeFromDisk(const Path& below);
  Path onDisk(const Path& below) const;

  Disk& disk_;
  Path dirs_;
  std::filesystem::path path_;
  std::unique_ptr<Disk> copy_;
  std::unique_ptr<DiskDirectory> root_;
  std::map<Path, std::map<std::string, Known>> known_;  // each folder of the copy, its files
};

}  // namespace qv
