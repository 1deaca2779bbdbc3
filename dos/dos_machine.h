// The machine the installer runs on: drive letters over host folders, the
// current drive, each drive's current directory and the disks of removable
// drives. There is no DOS on the host; this is DOS for the installer.
//
// All state is machine-wide: a drive switch or a change of directory holds
// for every later operation and command. Nothing reached through a DOS name
// lies outside the current disk folder of its drive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine_status.h"
#include "dos/dos_folder.h"
#include "dos/dos_path.h"
#include "dos/machine_config.h"
#include "host/host_handle.h"

namespace qv {

class ImageDisk;

class DosMachine : public MachineStatus {
 public:
  // Checks the configuration: letters A-Z, each at most once, at least one
  // disk folder each; the working directory must lie in the current disk
  // folder of some drive, or else the machine starts on the first drive
  // whose disk is a diskette image, at its root (as a PC is started from its
  // distribution diskette). On failure returns null and a message that says
  // what to fix.
  static std::unique_ptr<DosMachine> create(const MachineConfig& config, std::string& error);

  // Drive letters may be given in either case.
  bool hasDrive(char letter) const;
  bool isRemovable(char letter) const;
  // The drive has a disk: a folder that is a readable directory, or an image
  // file that can be opened for reading (damaged or not).
  bool isReady(char letter) const;
  // The drive's current disk is a diskette image file: write-protected, read
  // through the image reader, never a host folder.
  bool holdsImage(char letter) const;
  // Opens the image in the drive; null with the fault (NotReady, ReadError)
  // when it cannot be read.
  std::unique_ptr<ImageDisk> openImage(char letter, DosFault& fault) const;

  char currentDrive() const { return current_; }
  // Makes a drive current (no disk access, as DOS). False when no such drive.
  bool setCurrentDrive(char letter);

  // The current directory of a drive as DOS elements from the root.
  const std::vector<std::string>& currentDirectory(char letter) const;
  // "\" or "\QV\SUB".
  std::string currentDirectoryText(char letter) const;
  // Makes `dirs` (DOS elements from the root) the drive's current directory;
  // false, and nothing changed, unless it is an existing visible directory.
  bool setCurrentDirectory(char letter, const std::vector<std::string>& dirs);

  // Takes a DOS path apart: optional drive spec, rooted (\) or relative to
  // the drive's current directory, "." and ".." (".." at the root stays at
  // the root), over-long elements shortened, wildcards only in the last
  // element. Every directory element is looked up (case-insensitive, visible
  // entries only); the last element is not. locate("") and locate("C:") give
  // the current directory of the current drive or of C: with an empty name.
  DosLocation locate(std::string_view dosPath) const;

  // The visible entries of a directory of the drive's current disk, a folder
  // or an image alike: None, NotReady, PathNotFound or ReadError.
  DosFault readDirectory(char letter, const std::vector<std::string>& dirs, std::vector<DosEntry>& entries) const;

  // The host folder of a drive's current disk (empty when the door is open;
  // an image file's path for an image disk) and of a directory on it
  // (nullopt unless it exists and is visible; always for an image disk,
  // which has no host folders).
  // Reaching the disk is a use of the drive: a drive made on first use (the
  // default hard disk) has its folder made then.
  std::filesystem::path diskFolder(char letter) const;
  std::optional<std::filesystem::path> hostFolderOf(char letter, const std::vector<std::string>& dirs) const;

  // Opens a directory of the drive's disk as a handle, walking from
  // the disk's root one visible directory at a time and following no
  // symbolic link: a folder swapped for a link since it was located ends the
  // walk instead of leading off the drive. Invalid when the walk fails.
  // Listing, deletion, making directories, COPY and the working directory
  // of a started program act through such handles, not host paths.
  HostHandle openFolder(char letter, const std::vector<std::string>& dirs) const;

  // Free bytes of the file system under the drive's disk folder; of an
  // image disk, its free clusters.
  std::optional<std::uint64_t> freeBytes(char letter) const;

  // Removable drives: "A: disk 2 of 3 (F12 swaps)" or "A: no disk (F12
  // swaps)"; with several, each drive's disk, the selected drive in
  // brackets, then the keys ("[A: disk 2 of 3]  B: no disk  F12 swaps [ ],
  // Shift+F12 or Ctrl+\ selects"); then the drives' notes ("C:
  // ~/.local/share/qv-install/C"), separated by two blanks; "" when there is
  // nothing to say.
  std::string statusLine() const override;
  // The swap key: the next disk goes into the selected removable drive.
  void swapDisk() override;
  // The removable drive the swap key acts on: the one last used (the one
  // whose drive light was last on), before any use the lowest-lettered one;
  // selectNextDrive() moves it on by hand. 0 when there is none.
  char selectedDrive() const;
  void selectNextDrive() override;
  // The next disk of the stack (after the last, the first) goes into that
  // drive; its current directory goes back to the root.
  void swapDisk(char letter);
  // Which disk is in (0-based) and how many the stack holds.
  std::size_t diskIndex(char letter) const;
  std::size_t diskCount(char letter) const;

  // Why the folder of a drive made on first use could not be made (the drive
  // then has no disk); empty when nothing went wrong.
  const std::string& firstUseProblem() const { return firstUseProblem_; }
  // The folder of a drive made on first use that this machine made; empty
  // when it made none (the folder was there, or the drive was never used).
  const std::filesystem::path& madeFolder() const { return madeFolder_; }

 private:
  struct Drive {
    char letter = 0;
    std::vector<std::filesystem::path> disks;
    bool removable = false;
    std::string statusNote;
    std::size_t disk = 0;
    std::vector<std::string> cwd;
    // Its folder is still to be made, at the drive's first use.
    mutable bool makeOnUse = false;
  };
  DosMachine() = default;
  // Whether a disk of a stack is there to be read: a readable folder or an
  // image file that opens.
  static bool diskPresent(const std::filesystem::path& disk);
  // Whether `dirs` is a visible directory of the drive's disk.
  DosFault findDirectory(char letter, const std::vector<std::string>& dirs) const;
  Drive* drive(char letter);
  const Drive* drive(char letter) const;

  std::vector<Drive> drives_;  // sorted by letter
  // The selected removable drive; 0 until a use or a selection. Every look
  // at a removable drive's disk sets it, reads included.
  mutable char selected_ = 0;
  char current_ = 'A';
  mutable std::string firstUseProblem_;
  mutable std::filesystem::path madeFolder_;
};

}  // namespace qv
