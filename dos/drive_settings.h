// The drive settings of a run: DOSDRIVE_A .. DOSDRIVE_Z name the host folder
// of each drive (several folders, separated by the host's separator of
// disks, make a removable drive with a stack of disks; a regular file among
// them is a diskette image, and makes the drive removable even alone), or
// an emulator's mount lines stand in for them (mount_config.h). They are
// checked all at once before anything starts, and
// every problem is told, each naming the setting and the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/disk.h"
#include "dos/machine_config.h"
#include "host/host_environment.h"

namespace qv {

// One drive as the user set it up.
struct DriveSetting {
  char letter = 'A';
  // Where it was set, for messages: "DOSDRIVE_C", "dosbox.conf line 12".
  std::string origin;
  // The disks as written, folders or diskette images; an empty entry is the
  // drive with no disk.
  std::vector<std::string> folders;
  bool removable = false;
  // The medium a line's -t names for its images (floppy, hdd, iso); none
  // when the images tell by their content.
  std::optional<ImageKind> images;
  // Relative folders are taken from here; the start folder when empty.
  std::filesystem::path base;
  // How the setting names its disks: a DOSDRIVE_ value names folders and
  // images alike; an emulator's imgmount line images alone; its mount line a
  // folder (its other words passed over, as the emulator passes them over)
  // or, when the first is a file, images as an imgmount line does.
  enum class Names { FoldersOrImages, Images, FolderOrImages };
  Names names = Names::FoldersOrImages;
  DriveOptions options{};
  // A later line's overlay folder (-t overlay) as written, taken from
  // `overlayBase` when relative, and that line, for messages.
  std::string overlay{};
  std::filesystem::path overlayBase{};
  std::string overlayOrigin{};
  // The disks were written as a list, separated by the host's separator (a
  // DOSDRIVE_ value): a missing folder may be a list written with the other
  // platform's, which its message hints at. A mount line names one folder.
  bool listOfDisks = false;
};

struct DriveSettings {
  std::vector<DriveSetting> drives;
  // Problems found while reading them; each says what to fix.
  std::vector<std::string> problems;
};

using host::environmentValue;

// The DOSDRIVE_ variables of an environment. A value that is not a folder
// list and a DOSDRIVE_ variable that names no drive letter are problems.
DriveSettings driveSettingsFromEnvironment(const char* const* environment);

// The user's home folder: HOME, else the password database; empty when
// there is none.
std::filesystem::path homeFolder(const char* const* environment);

using host::homeRelative;

// The hard disk C: when no setting names one: qv-install/C under the user's
// data folder, $XDG_DATA_HOME (when absolute) or else ~/.local/share. Empty
// when there is no such folder to make it in (no home folder, or one that
// does not exist).
std::filesystem::path defaultHardDiskFolder(const char* const* environment);

// The machine the settings describe, started in `startFolder`. Relative
// folders are taken from the start folder (or the setting's base); with no
// drive set at all, A: is the start folder; with no C: set, C: is
// `defaultHardDisk`, made on first use. Every image named is opened and
// told by its content (`disks`): a diskette or CD image makes its drive
// removable, even alone; a hard-disk image alone is a fixed drive. Checks:
// a fixed drive's folder or image must exist (a removable drive's missing
// folder or image is its door open), every image must be a disk image of
// the medium its setting names, and no two drives may share a folder or an
// image. Every problem is added to `problems`; nullopt when there is any.
std::optional<MachineConfig> machineConfigOf(const DriveSettings& settings, const std::filesystem::path& startFolder,
                                             const std::filesystem::path& defaultHardDisk, const DiskOpener& disks,
                                             std::vector<std::string>& problems);

// The part of `inner` below `outer` (empty when they are one), or nullopt
// when `inner` is not inside; names compare as the host compares them (on
// Windows in any case), element by element: give both as the file system
// resolves them.
std::optional<std::filesystem::path> pathBelow(const std::filesystem::path& outer, const std::filesystem::path& inner);

// Makes the folder of a drive made on first use (the default hard disk)
// when it does not exist yet, with every missing folder on the way, each the
// user's alone. False, with a message that names the folder, when it cannot.
// `firstMade`, when given, becomes the first (outermost) folder it made:
// empty when the folder was there.
bool makeFirstUseFolder(const std::filesystem::path& folder, std::string& error,
                        std::filesystem::path* firstMade = nullptr);

}  // namespace qv
