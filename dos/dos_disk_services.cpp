#include "dos/dos_disk_services.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/disk.h"
#include "dos/dos_listing.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"

namespace qv {
namespace {

ServiceError code(int value) { return static_cast<ServiceError>(value); }

// The BASIC error of a fault met by a file operation: the one place where
// the disk services turn faults into codes.
ServiceError fileFault(DosFault fault) {
  switch (fault) {
    case DosFault::InvalidName: return code(dos_code::kBadFileName);
    case DosFault::NoSuchDrive: return ServiceError::DeviceUnavailable;
    case DosFault::NotReady: return ServiceError::DiskNotReady;
    case DosFault::Unformatted:
    case DosFault::ReadError: return ServiceError::DiskMediaError;
    case DosFault::FileNotFound: return ServiceError::FileNotFound;
    // A file that may not go, and a disk that takes no writes (a
    // write-protected diskette): QuickBASIC's permission denied.
    case DosFault::AccessDenied:
    case DosFault::WriteProtected: return ServiceError::PermissionDenied;
    case DosFault::DiskFull: return code(dos_code::kDiskFull);
    case DosFault::CannotCreate:
    case DosFault::SameFile: return code(dos_code::kPathFileAccessError);
    case DosFault::PathNotFound:
    case DosFault::PathTooLong:
    case DosFault::None: break;
  }
  return ServiceError::PathNotFound;
}

// "A:" and "A:\SUB\" mean every entry of that directory.
std::string withDefaultPattern(std::string_view pattern) {
  std::string text(pattern);
  if (text.empty() || text.back() == ':' || text.back() == '\\') text += "*.*";
  return text;
}

}  // namespace

DosDiskServices::DosDiskServices(DosMachine& machine, Console& console)
    : machine_(machine), console_(console), interpreter_(machine, console) {}

void DosDiskServices::runCommand(std::string_view commandLine) { interpreter_.run(commandLine); }

int DosDiskServices::errorLevel() const { return interpreter_.lastExitCode(); }

char DosDiskServices::currentDrive() const { return machine_.currentDrive(); }

ServiceResult DosDiskServices::listFiles(std::string_view pattern) {
  console_.endLine();
  DosLocation loc = machine_.locate(withDefaultPattern(pattern));
  if (!loc.ok()) return fileFault(loc.fault);
  if (loc.name.empty()) loc.name = "*.*";  // "A:\SUB\.." names the folder

  std::vector<DosEntry> entries;
  switch (const DosFault fault = machine_.readDirectory(loc.drive, loc.dirs, entries)) {
    case DosFault::None: break;
    case DosFault::PathNotFound: return ServiceError::DiskNotReady;  // it went since it was located
    default: return fileFault(fault);
  }

  // DOS keeps "." and ".." first in every subdirectory.
  std::vector<DosEntry> matches;
  if (!loc.dirs.empty())
    for (const char* dot : {".", ".."})
      if (dosNameMatches(loc.name, dot)) matches.push_back(DosEntry{dot, dot, true});
  for (const DosEntry& entry : entries)
    if (dosNameMatches(loc.name, entry.dosName)) matches.push_back(entry);
  if (matches.empty()) return ServiceError::FileNotFound;

  printDosListing(console_, matches, machine_.freeBytes(loc.drive).value_or(0));
  return {};
}

ServiceResult DosDiskServices::deleteFiles(std::string_view pattern) {
  const DosLocation loc = machine_.locate(withDefaultPattern(pattern));
  if (!loc.ok()) return fileFault(loc.fault);
  // Only "." or ".." leave no name here: a directory, never a file to delete
  // (and never a way to empty the parent).
  if (loc.name.empty()) return ServiceError::FileNotFound;

  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> folder = machine_.openDirectory(loc.drive, loc.dirs, fault);
  // A directory that went since it was located: the disk no longer answers.
  if (!folder) return fault == DosFault::PathNotFound ? ServiceError::DiskNotReady : fileFault(fault);
  // As DOS's DEL: every match that may go goes; a refused one stays and is
  // reported once all the others have been deleted. A disk that takes no
  // writes keeps them all.
  fault = folder->deleteFiles(loc.name);
  if (fault == DosFault::None) return {};
  return fileFault(fault);
}

ServiceResult DosDiskServices::makeDirectory(std::string_view name) {
  const DosLocation loc = machine_.locate(name);
  // Every refusal is the one code, a disk's that takes no writes included.
  if (!loc.ok() || loc.name.empty() || loc.wildcard || loc.fullText().size() > kMaxDirectoryText)
    return ServiceError::CannotCreateDirectory;
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> folder = machine_.openDirectory(loc.drive, loc.dirs, fault);
  if (!folder || folder->makeDirectory(loc.name) != DosFault::None) return ServiceError::CannotCreateDirectory;
  return {};
}

ServiceResult DosDiskServices::changeDirectory(std::string_view name) {
  const DosLocation loc = machine_.locate(name);
  if (!loc.ok() || loc.wildcard) return ServiceError::PathNotFound;
  std::vector<std::string> dirs = loc.dirs;
  if (!loc.name.empty()) {
    std::vector<DosEntry> entries;
    if (machine_.readDirectory(loc.drive, loc.dirs, entries) != DosFault::None) return ServiceError::PathNotFound;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const DosEntry& e) { return e.directory && e.dosName == loc.name; });
    if (entry == entries.end()) return ServiceError::PathNotFound;
    dirs.push_back(entry->dosName);
  }
  if (!machine_.setCurrentDirectory(loc.drive, dirs)) return ServiceError::PathNotFound;
  return {};
}

}  // namespace qv
