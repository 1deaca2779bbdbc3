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
#include "dos/disk.h"
#include "dos/dos_path.h"
#include "dos/machine_config.h"

namespace qv {

class PrivateCopy;

class DosMachine : public MachineStatus {
 public:
  // Checks the configuration: letters A-Z, each at most once, at least one
  // disk folder each; the working directory must lie in the current disk
  // folder of some drive, or else the machine starts on the first drive
  // whose disk is an image, at its root (as a PC is started from its
  // distribution diskette). `disks` makes the disk of each place of each
  // drive's stack, now and whenever a disk goes into a drive; it must
  // outlive the machine. On failure returns null and a message that says
  // what to fix.
  static std::unique_ptr<DosMachine> create(const MachineConfig& config, const DiskOpener& disks, std::string& error);

  // Drive letters may be given in either case.
  bool hasDrive(char letter) const;
  bool isRemovable(char letter) const;
  // The drive has a disk that answers: a folder that is a readable
  // directory, or an image file that could be opened (damaged or not).
  bool isReady(char letter) const;
  // The disk in the drive; null when there is none (the door is open, or no
  // such drive). A look at a removable drive's disk lights it: the disk keys
  // follow it. Reaching the disk is a use of the drive: a drive made on
  // first use (the default hard disk) has its folder made then.
  Disk* disk(char letter) const;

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

  // Opens a directory of the drive's disk: null with NotReady, PathNotFound
  // or a read fault when it cannot.
  std::unique_ptr<DiskDirectory> openDirectory(char letter, const std::vector<std::string>& dirs,
                                               DosFault& fault) const;
  // The visible entries of a directory of the drive's disk: None, NotReady,
  // PathNotFound or a read fault.
  DosFault readDirectory(char letter, const std::vector<std::string>& dirs, std::vector<DosEntry>& entries) const;

  // Where a directory of the drive's disk lies on the host: nullopt on an
  // image disk, which has no host folders, and for a directory that is not
  // there.
  std::optional<std::filesystem::path> hostPath(char letter, const std::vector<std::string>& dirs) const;

  // The drive's disk's free bytes; nullopt when it does not answer.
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

  // Puts on their media what the disks still hold back of the run's
  // writes, at its end: a message for each disk whose last writes could
  // not be made (the run's work there may be missing).
  std::vector<std::string> finishWrites();

  // What makes the disks of the drives, for a disk of its own (a program's
  // private folder).
  const DiskOpener& diskOpener() const { return opener_; }
  // The private host copy of an image's directory that the last program
  // started there ran in, kept for the next one (dos/private_copy.h).
  std::unique_ptr<PrivateCopy>& lastPrivateCopy() { return privateCopy_; }

  ~DosMachine() override;

  // Why the folder of a drive made on first use could not be made (the drive
  // then has no disk); empty when nothing went wrong.
  const std::string& firstUseProblem() const { return firstUseProblem_; }
  // The folder of a drive made on first use that this machine made; empty
  // when it made none (the folder was there, or the drive was never used).
  const std::filesystem::path& madeFolder() const { return madeFolder_; }
  // The first (outermost) folder made with it: itself, or one above it that
  // was missing too (~/.local/share/qv-install on a first run).
  const std::filesystem::path& firstMadeFolder() const { return firstMadeFolder_; }

 private:
  struct Drive {
    char letter = 0;
    // Where each disk of the stack comes from, and the disk made of it.
    std::vector<std::filesystem::path> sources;
    std::vector<std::unique_ptr<Disk>> disks;
    bool removable = false;
    std::string statusNote;
    std::string origin;  // where it was set up, for messages
    DriveOptions options;
    std::size_t disk = 0;
    std::vector<std::string> cwd;
    // Its folder is still to be made, at the drive's first use.
    mutable bool makeOnUse = false;
  };
  explicit DosMachine(const DiskOpener& disks);
  // Whether a disk is there to be read.
  static bool diskPresent(Disk* disk) { return disk && disk->ready(); }
  // The disk of place `index` of the drive, as its options make it; with
  // `problem`, opened to be written where it may be (the problem, when it
  // cannot be safely).
  std::unique_ptr<Disk> openDisk(const Drive& d, std::size_t index, std::string* problem = nullptr) const;
  Drive* drive(char letter);
  const Drive* drive(char letter) const;

  const DiskOpener& opener_;
  std::vector<Drive> drives_;  // sorted by letter
  // The selected removable drive; 0 until a use or a selection. Every look
  // at a removable drive's disk sets it, reads included.
  mutable char selected_ = 0;
  char current_ = 'A';
  mutable std::string firstUseProblem_;
  mutable std::filesystem::path madeFolder_;
  mutable std::filesystem::path firstMadeFolder_;
  // After the drives, whose disk it copies: it goes first.
  std::unique_ptr<PrivateCopy> privateCopy_;
};

}  // namespace qv
