// A directory of a disk that has no host folders (a hard-disk image),
// copied with everything below it into a private host folder for host
// programs to run in; once a program has ended, what it made, changed or
// deleted there, subfolders included, is written back into the directory
// through the disk. The copy is kept for the next program started in the
// same directory, brought in line first with what was written to the
// directory meanwhile (only that is copied again); it goes, and its folder
// with it, when another directory needs one or the machine goes. Nothing
// is written back that the program left as it was.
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
  using Path = std::vector<std::string>;

  // Copies `dirs` of `disk` into a new private folder, a folder disk that
  // `opener` makes. Null, with the fault met (a read fault of the disk, or
  // the copy's own: DiskFull, CannotCreate), when it cannot be made; no
  // folder is left behind then.
  static std::unique_ptr<PrivateCopy> make(Disk& disk, const Path& dirs, const DiskOpener& opener, DosFault& fault);
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  bool isOf(const Disk& disk, const Path& dirs) const { return &disk == &disk_ && dirs == dirs_; }
  // Brings the copy in line with the directory: what was written or
  // deleted there since it was last in line is copied again or removed.
  DosFault refresh() { return sync({}); }

  // The private folder, held open: the program's working folder.
  NativeHandle folder() const { return root_->hostFolder(); }

  // Writes back what changed in the private folder since it was last in
  // line with the directory. The fault of the first change that could not
  // be written (the others were), None when every one was.
  DosFault writeBack() { return writeBack({}); }

 private:
  // A file of the copy as it was when last in line with the directory: its
  // host status (a file still so was not touched by a program) and the
  // disk's token of its content then (a file whose token changed since was
  // written on the disk meanwhile).
  struct Known {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    std::string token;
    bool sameHostFile(const Known& other) const {
      return size == other.size && modifiedNs == other.modifiedNs && inode == other.inode;
    }
  };

  PrivateCopy(Disk& disk, Path dirs, std::filesystem::path folder)
      : disk_(disk), dirs_(std::move(dirs)), path_(std::move(folder)) {}
  static std::optional<Known> hostStatusOf(NativeHandle folder, const std::string& hostName);
  // Disk to copy, below `below`.
  DosFault sync(const Path& below);
  // Copy to disk, below `below`.
  DosFault writeBack(const Path& below);
  DosFault removeFromDisk(const Path& below);
  void forget(const Path& below);
  Path onDisk(const Path& below) const;

  Disk& disk_;
  Path dirs_;
  std::filesystem::path path_;
  std::unique_ptr<Disk> copy_;
  std::unique_ptr<DiskDirectory> root_;
  std::map<Path, std::map<std::string, Known>> known_;  // each folder of the copy, its files
};

}  // namespace qv
