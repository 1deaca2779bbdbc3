#include "dos/dos_machine.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "console/shown_quote.h"
#include "dos/dos_folder.h"
#include "dos/dos_name.h"
#include "dos/drive_settings.h"
#include "dos/image_disk.h"
#include "host/host_folder.h"
#include "host/host_paths.h"
#include "host/image_file.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

// An absolute, symlink-free spelling of a configured folder, so that the
// containment test of the working directory compares like with like.
fs::path canonicalFolder(const fs::path& folder) {
  if (folder.empty()) return {};
  return host::resolvedPath(folder);
}

// The part of `inner` below `outer`, or nullopt when `inner` is not inside;
// names compare as the host compares them (on Windows in any case).
std::optional<fs::path> below(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || !host::sameName(*o, *i)) return std::nullopt;
  }
  fs::path rest;
  for (; i != inner.end(); ++i)
    if (!i->empty()) rest /= *i;
  return rest;
}

}  // namespace

std::unique_ptr<DosMachine> DosMachine::create(const MachineConfig& config, std::string& error) {
  std::unique_ptr<DosMachine> machine(new DosMachine());
  for (const DriveConfig& dc : config.drives) {
    const char letter = dosDriveLetter(dc.letter);
    if (letter == 0) {
      error = std::string("drive letter '") + dc.letter + "' is not a letter A to Z";
      return nullptr;
    }
    if (machine->drive(letter)) {
      error = std::string("drive ") + letter + ": is configured twice";
      return nullptr;
    }
    if (dc.disks.empty()) {
      error = std::string("drive ") + letter + ": has no folder: give it at least one";
      return nullptr;
    }
    Drive d;
    d.letter = letter;
    d.removable = dc.removable || dc.disks.size() > 1;
    d.statusNote = dc.statusNote;
    d.makeOnUse = dc.madeOnFirstUse;
    for (const auto& disk : dc.disks) d.disks.push_back(canonicalFolder(disk));
    machine->drives_.push_back(std::move(d));
  }
  if (machine->drives_.empty()) {
    error = "no drives are configured: set DOSDRIVE_A (or another DOSDRIVE_ letter) to a folder";
    return nullptr;
  }
  std::sort(machine->drives_.begin(), machine->drives_.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });

  // The current drive holds the working directory in its disk folder (the
  // deepest such folder when drives nest).
  const fs::path cwd = canonicalFolder(config.hostCwd);
  Drive* home = nullptr;
  fs::path rest;
  std::size_t homeDepth = 0;
  for (Drive& d : machine->drives_) {
    const fs::path& root = d.disks[0];
    if (root.empty()) continue;
    const auto inside = below(root, cwd);
    const auto depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
    if (inside && (!home || depth > homeDepth)) {
      home = &d;
      rest = *inside;
      homeDepth = depth;
    }
  }
  if (!home) {
    // Started outside every drive folder with a diskette image in a drive:
    // the machine starts on that drive, at its root.
    for (Drive& d : machine->drives_) {
      if (host::isImageFile(d.disks[0])) {
        machine->current_ = d.letter;
        return machine;
      }
    }
    error = "the working directory " + shown(cwd) +
            " is on no DOS drive: start qv-install inside a drive folder, or set a DOSDRIVE_ variable to a folder that "
            "holds it";
    // A stack whose first image or folder is missing would have been the
    // drive to start on: it is the likelier mistake, and told first.
    for (const Drive& d : machine->drives_) {
      std::error_code ec;
      if (d.disks[0].empty() || d.makeOnUse || host::pathKind(d.disks[0], ec) != host::PathKind::Missing) continue;
      error = "the first disk of drive " + std::string(1, d.letter) + ":, " + shown(d.disks[0]) +
              ", does not exist, and the working directory " + shown(cwd) +
              " is on no other drive: name a disk that exists, or start qv-install inside a drive folder";
      break;
    }
    return nullptr;
  }

  // Its path below the root becomes that drive's current directory; every
  // element must be a directory the DOS layer can see.
  fs::path host = home->disks[0];
  std::vector<std::string> dirs;
  for (const auto& element : rest) {
    const std::string hostName = host::pathText(element);
    const auto entry =
        isValidDosName(hostName) ? findDosEntry(host, normaliseDosElement(hostName, false).text) : std::nullopt;
    if (!entry || !entry->directory || !host::sameName(host::hostPath(entry->hostName), element)) {
      error = "the folder '" + shown(hostName) + "' of the working directory " + shown(cwd) +
              " has no DOS 8.3 name, so drive " + home->letter +
              ": cannot reach it: start qv-install in a folder with DOS names";
      return nullptr;
    }
    dirs.push_back(entry->dosName);
    host /= element;
  }
  if (3 + joinDosDirs(dirs).size() > kMaxDirectoryText) {
    error = "the working directory " + shown(cwd) +
            " is nested too deep for DOS (at most 64 characters below the drive's root): start qv-install in a "
            "folder nearer the drive's root";
    return nullptr;
  }
  home->cwd = std::move(dirs);
  machine->current_ = home->letter;
  return machine;
}

DosMachine::Drive* DosMachine::drive(char letter) {
  return const_cast<Drive*>(static_cast<const DosMachine*>(this)->drive(letter));
}

const DosMachine::Drive* DosMachine::drive(char letter) const {
  const char l = dosUpper(letter);
  for (const Drive& d : drives_)
    if (d.letter == l) return &d;
  return nullptr;
}

bool DosMachine::hasDrive(char letter) const { return drive(letter) != nullptr; }

bool DosMachine::isRemovable(char letter) const {
  const Drive* d = drive(letter);
  return d && d->removable;
}

fs::path DosMachine::diskFolder(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) return {};
  if (d->removable) selected_ = d->letter;  // its drive light comes on: the disk keys follow it
  if (d->makeOnUse) {
    d->makeOnUse = false;  // one try: a folder that cannot be made is a drive with no disk
    std::error_code ec;
    const bool there = fs::exists(d->disks[d->disk], ec);
    if (makeFirstUseFolder(d->disks[d->disk], firstUseProblem_) && !there) madeFolder_ = d->disks[d->disk];
  }
  return d->disks[d->disk];
}

bool DosMachine::diskPresent(const fs::path& disk) {
  if (host::isImageFile(disk)) return host::openImageFile(disk) != nullptr;
  return host::isReadableFolder(disk);
}

bool DosMachine::isReady(char letter) const { return diskPresent(diskFolder(letter)); }

bool DosMachine::holdsImage(char letter) const { return host::isImageFile(diskFolder(letter)); }

std::unique_ptr<ImageDisk> DosMachine::openImage(char letter, DosFault& fault) const {
  return ImageDisk::open(diskFolder(letter), fault);
}

DosFault DosMachine::findDirectory(char letter, const std::vector<std::string>& dirs) const {
  if (!isReady(letter)) return DosFault::NotReady;
  if (holdsImage(letter)) {
    DosFault fault = DosFault::None;
    const std::unique_ptr<ImageDisk> image = openImage(letter, fault);
    return image ? image->findDirectory(dirs) : fault;
  }
  return hostFolderOf(letter, dirs) ? DosFault::None : DosFault::PathNotFound;
}

DosFault DosMachine::readDirectory(char letter, const std::vector<std::string>& dirs,
                                   std::vector<DosEntry>& entries) const {
  entries.clear();
  if (!isReady(letter)) return DosFault::NotReady;
  if (holdsImage(letter)) {
    DosFault fault = DosFault::None;
    const std::unique_ptr<ImageDisk> image = openImage(letter, fault);
    return image ? image->entries(dirs, entries) : fault;
  }
  // Read through one descriptor of the folder, reached without following a
  // link.
  const HostHandle folder = openFolder(letter, dirs);
  if (!folder.valid()) return DosFault::PathNotFound;
  bool readable = false;
  entries = readDosFolderAt(folder.get(), &readable);
  return readable ? DosFault::None : DosFault::NotReady;
}

bool DosMachine::setCurrentDrive(char letter) {
  if (!hasDrive(letter)) return false;
  current_ = dosUpper(letter);
  return true;
}

const std::vector<std::string>& DosMachine::currentDirectory(char letter) const {
  static const std::vector<std::string> kNone;
  const Drive* d = drive(letter);
  return d ? d->cwd : kNone;
}

std::string DosMachine::currentDirectoryText(char letter) const { return "\\" + joinDosDirs(currentDirectory(letter)); }

std::optional<fs::path> DosMachine::hostFolderOf(char letter, const std::vector<std::string>& dirs) const {
  if (!isReady(letter) || holdsImage(letter)) return std::nullopt;
  fs::path host = diskFolder(letter);
  for (const auto& element : dirs) {
    const auto entry = findDosEntry(host, element);
    if (!entry || !entry->directory) return std::nullopt;
    host /= host::hostPath(entry->hostName);
  }
  return host;
}

HostHandle DosMachine::openFolder(char letter, const std::vector<std::string>& dirs) const {
  const fs::path root = diskFolder(letter);
  if (root.empty()) return {};
  HostHandle folder = host::openFolder(root);
  for (const auto& element : dirs) {
    if (!folder.valid()) break;
    const auto entry = findDosEntryAt(folder.get(), element);
    if (!entry || !entry->directory) return {};
    folder = host::openSubfolder(folder.get(), entry->hostName);
  }
  return folder;
}

bool DosMachine::setCurrentDirectory(char letter, const std::vector<std::string>& dirs) {
  Drive* d = drive(letter);
  if (!d || 3 + joinDosDirs(dirs).size() > kMaxDirectoryText || findDirectory(letter, dirs) != DosFault::None)
    return false;
  d->cwd = dirs;
  return true;
}

std::optional<std::uint64_t> DosMachine::freeBytes(char letter) const {
  if (!isReady(letter)) return std::nullopt;
  if (holdsImage(letter)) {
    DosFault fault = DosFault::None;
    const std::unique_ptr<ImageDisk> image = openImage(letter, fault);
    if (!image) return std::nullopt;
    return image->freeBytes();
  }
  return host::freeBytes(diskFolder(letter));
}

std::string DosMachine::statusLine() const {
  std::string line;
  const char selected = selectedDrive();
  int removable = 0;
  for (const Drive& d : drives_) removable += d.removable ? 1 : 0;
  for (const Drive& d : drives_) {
    if (!d.removable) continue;
    if (!line.empty()) line += "  ";
    std::string disk = std::string(1, d.letter) + ": ";
    if (diskPresent(d.disks[d.disk]))
      disk += "disk " + std::to_string(d.disk + 1) + " of " + std::to_string(d.disks.size());
    else
      disk += "no disk";
    if (removable == 1)
      line += disk + " (" + kSwapKeyName + " swaps)";
    else
      line += d.letter == selected ? "[" + disk + "]" : disk;
  }
  if (removable > 1) line += std::string("  ") + kSwapKeyName + " swaps [ ], " + kSelectDriveKeyNames + " selects";
  for (const Drive& d : drives_) {
    if (d.statusNote.empty()) continue;
    if (!line.empty()) line += "  ";
    line += d.statusNote;
  }
  if (line.size() > 80) line.resize(80);
  return line;
}

char DosMachine::selectedDrive() const {
  if (selected_ != 0) return selected_;
  for (const Drive& d : drives_)
    if (d.removable) return d.letter;
  return 0;
}

void DosMachine::selectNextDrive() {
  const char from = selectedDrive();
  if (from == 0) return;
  // The next removable drive after the selected one, after the last the first.
  const Drive* first = nullptr;
  for (const Drive& d : drives_) {
    if (!d.removable) continue;
    if (first == nullptr) first = &d;
    if (d.letter > from) {
      selected_ = d.letter;
      return;
    }
  }
  selected_ = first->letter;
}

void DosMachine::swapDisk() {
  if (const char letter = selectedDrive(); letter != 0) swapDisk(letter);
}

void DosMachine::swapDisk(char letter) {
  Drive* d = drive(letter);
  if (!d || !d->removable) return;
  d->disk = (d->disk + 1) % d->disks.size();
  d->cwd.clear();
}

std::size_t DosMachine::diskIndex(char letter) const {
  const Drive* d = drive(letter);
  return d ? d->disk : 0;
}

std::size_t DosMachine::diskCount(char letter) const {
  const Drive* d = drive(letter);
  return d ? d->disks.size() : 0;
}

}  // namespace qv
