#include "dos/dos_machine.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "console/shown_quote.h"
#include "dos/dos_name.h"
#include "dos/drive_settings.h"
#include "dos/mounted_disk.h"
#include "dos/private_copy.h"
#include "host/host_paths.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

// An absolute, symlink-free spelling of a configured folder, so that the
// containment test of the working directory compares like with like.
fs::path canonicalFolder(const fs::path& folder) {
  if (folder.empty()) return {};
  return host::resolvedPath(folder);
}

// " (there is disk1.img)" when a missing file or folder has a namesake in
// another case beside it: a name typed for a host that does not tell case.
std::string otherCase(const fs::path& missing) {
  std::error_code ec;
  const std::string wanted = dosUpper(host::pathText(missing.filename()));
  for (const auto& entry : fs::directory_iterator(missing.parent_path(), ec))
    if (dosUpper(host::pathText(entry.path().filename())) == wanted)
      return " (there is " + shown(entry.path().filename()) + ": names differ in case here)";
  return {};
}

}  // namespace

std::unique_ptr<DosMachine> DosMachine::create(const MachineConfig& config, const DiskOpener& disks,
                                               std::string& error) {
  std::unique_ptr<DosMachine> machine(new DosMachine(disks));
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
    d.origin = dc.origin;
    d.makeOnUse = dc.madeOnFirstUse;
    d.options = dc.options;
    // Each disk is made once, here, and again when it goes into the drive.
    // The fixed drives an installation may go to are written: their images
    // are opened to be written now, and held until the run ends.
    const bool writable = !d.removable && letter >= 'C' && letter <= 'G';
    for (const auto& disk : dc.disks) {
      d.sources.push_back(canonicalFolder(disk));
      std::string problem;
      d.disks.push_back(machine->openDisk(d, d.sources.size() - 1, writable ? &problem : nullptr));
      if (!problem.empty()) {
        error = "the image " + shown(disk) + (d.origin.empty() ? "" : " (" + d.origin + ")") + " of drive " +
                std::string(1, letter) + ": " + problem;
        return nullptr;
      }
    }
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
    const std::optional<fs::path> folder = d.disks[0] ? d.disks[0]->hostPath({}) : std::nullopt;
    if (!folder) continue;
    const fs::path& root = *folder;
    const auto inside = pathBelow(root, cwd);
    const auto depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
    if (inside && (!home || depth > homeDepth)) {
      home = &d;
      rest = *inside;
      homeDepth = depth;
    }
  }
  if (!home) {
    // Started outside every drive folder with an image in a drive: the
    // machine starts on that drive, at its root.
    for (Drive& d : machine->drives_) {
      if (d.disks[0] && !d.disks[0]->hostPath({})) {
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
      if (d.sources[0].empty() || d.makeOnUse || host::pathKind(d.sources[0], ec) != host::PathKind::Missing) continue;
      error = "the first disk of drive " + std::string(1, d.letter) + ":, " + shown(d.sources[0]) +
              (d.origin.empty() ? "" : " (" + d.origin + ")") + ", does not exist" + otherCase(d.sources[0]) +
              ", and the working directory " + shown(cwd) +
              " is on no other drive: name a disk that exists, or start qv-install inside a drive folder";
      break;
    }
    return nullptr;
  }

  // Its path below the root becomes that drive's current directory; every
  // element must be a directory the DOS layer can see.
  Disk& disk = *home->disks[0];
  std::vector<std::string> dirs;
  for (const auto& element : rest) {
    const std::string hostName = host::pathText(element);
    DosFault fault = DosFault::None;
    const std::unique_ptr<DiskDirectory> folder = disk.openDirectory(dirs, fault);
    DosEntry entry;
    if (!folder || !isValidDosName(hostName) ||
        folder->find(normaliseDosElement(hostName, false).text, entry) != DosFault::None || !entry.directory ||
        !host::sameName(host::hostPath(entry.hostName), element)) {
      error = "the folder '" + shown(hostName) + "' of the working directory " + shown(cwd) +
              " has no DOS 8.3 name, so drive " + home->letter +
              ": cannot reach it: start qv-install in a folder with DOS names";
      return nullptr;
    }
    dirs.push_back(entry.dosName);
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

Disk* DosMachine::disk(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) return nullptr;
  if (d->removable) selected_ = d->letter;  // its drive light comes on: the disk keys follow it
  if (d->makeOnUse) {
    d->makeOnUse = false;  // one try: a folder that cannot be made is a drive with no disk
    fs::path first;
    if (makeFirstUseFolder(d->sources[d->disk], firstUseProblem_, &first) && !first.empty()) {
      madeFolder_ = d->sources[d->disk];
      firstMadeFolder_ = first;
    }
  }
  return d->disks[d->disk].get();
}

bool DosMachine::isReady(char letter) const { return diskPresent(disk(letter)); }

std::unique_ptr<DiskDirectory> DosMachine::openDirectory(char letter, const std::vector<std::string>& dirs,
                                                         DosFault& fault) const {
  Disk* in = disk(letter);
  if (!diskPresent(in)) {
    fault = DosFault::NotReady;
    return nullptr;
  }
  return in->openDirectory(dirs, fault);
}

DosFault DosMachine::readDirectory(char letter, const std::vector<std::string>& dirs,
                                   std::vector<DosEntry>& entries) const {
  entries.clear();
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> folder = openDirectory(letter, dirs, fault);
  return folder ? folder->list(entries) : fault;
}

std::optional<fs::path> DosMachine::hostPath(char letter, const std::vector<std::string>& dirs) const {
  Disk* in = disk(letter);
  if (!diskPresent(in)) return std::nullopt;
  return in->hostPath(dirs);
}

std::optional<std::uint64_t> DosMachine::freeBytes(char letter) const {
  Disk* in = disk(letter);
  if (!diskPresent(in)) return std::nullopt;
  return in->freeBytes();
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

bool DosMachine::setCurrentDirectory(char letter, const std::vector<std::string>& dirs) {
  Drive* d = drive(letter);
  if (!d || 3 + joinDosDirs(dirs).size() > kMaxDirectoryText) return false;
  Disk* in = disk(letter);
  if (!diskPresent(in) || in->findDirectory(dirs) != DosFault::None) return false;
  d->cwd = dirs;
  return true;
}

DosMachine::DosMachine(const DiskOpener& disks) : opener_(disks) {}
DosMachine::~DosMachine() = default;

std::vector<std::string> DosMachine::finishWrites() {
  std::vector<std::string> problems;
  for (Drive& d : drives_) {
    for (std::size_t i = 0; i < d.disks.size(); ++i) {
      if (!d.disks[i] || d.disks[i]->finishWrites() == DosFault::None) continue;
      problems.push_back("the last writes to " + shown(d.sources[i]) + " (drive " + std::string(1, d.letter) +
                         ":) failed: the host could not write or flush it; what this run put there may be missing");
    }
  }
  return problems;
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
    if (diskPresent(d.disks[d.disk].get()))
      disk += "disk " + std::to_string(d.disk + 1) + " of " + std::to_string(d.disks.size());
    else
      disk += "no disk";
    if (removable == 1)
      line += disk + " (" + kSwapKeyName + " swaps)";
    else
      line += d.letter == selected ? "[" + disk + "]" : disk;
  }
  if (removable > 1) line += std::string("  ") + kSwapKeyName + " swaps [ ], " + kSelectDriveKeyNames + " selects";
  // A note that does not fit whole after what the row says already is
  // left out, not cut.
  for (const Drive& d : drives_) {
    if (d.statusNote.empty()) continue;
    if (!line.empty() && line.size() + 2 + d.statusNote.size() > 80) continue;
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
  // What went into the drive is looked at anew: the file or folder may have
  // changed while it was out.
  d->disks[d->disk] = openDisk(*d, d->disk);
  d->cwd.clear();
}

std::unique_ptr<Disk> DosMachine::openDisk(const Drive& d, std::size_t index, std::string* problem) const {
  const std::filesystem::path& source = d.sources[index];
  // A drive mounted to take no writes has its images opened for reading.
  const bool forWriting = problem && !d.options.readOnly && !d.options.cdRom;
  std::unique_ptr<Disk> disk = !d.options.overlay.empty() && !source.empty()
                                   ? opener_.openOverlaid(source, canonicalFolder(d.options.overlay))
                               : forWriting ? opener_.openForWriting(source, *problem)
                                            : opener_.open(source);
  return mountedDisk(std::move(disk), d.options);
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
