#include "dos/dos_disk_services.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/dos_folder.h"
#include "dos/dos_listing.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"
#include "host/host_folder.h"

namespace qv {
namespace {

ServiceError code(int value) { return static_cast<ServiceError>(value); }

// The BASIC error of a path that could not be located by a file operation.
ServiceError fileFault(DosFault fault) {
  switch (fault) {
    case DosFault::InvalidName: return code(dos_code::kBadFileName);
    case DosFault::NoSuchDrive: return ServiceError::DeviceUnavailable;
    case DosFault::NotReady: return ServiceError::DiskNotReady;
    case DosFault::Unformatted:
    case DosFault::ReadError: return ServiceError::DiskMediaError;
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

  if (machine_.holdsImage(loc.drive)) {
    // A write-protected disk: what matches stays, and says so.
    std::vector<DosEntry> entries;
    if (const DosFault fault = machine_.readDirectory(loc.drive, loc.dirs, entries); fault != DosFault::None)
      return fault == DosFault::PathNotFound ? ServiceError::DiskNotReady : fileFault(fault);
    for (const DosEntry& entry : entries)
      if (!entry.directory && dosNameMatches(loc.name, entry.dosName)) return ServiceError::PermissionDenied;
    return ServiceError::FileNotFound;
  }

  // Read and delete through one handle of the folder, reached without
  // following a link, so that the names deleted are the names read there.
  const HostHandle folder = machine_.openFolder(loc.drive, loc.dirs);
  if (!folder.valid()) return ServiceError::DiskNotReady;
  bool readable = false;
  const std::vector<DosEntry> entries = readDosFolderAt(folder.get(), &readable);
  if (!readable) return ServiceError::DiskNotReady;

  // As DOS's DEL: every match that may go goes; a refused one stays and is
  // reported once all the others have been deleted.
  bool matched = false;
  bool refused = false;
  for (const DosEntry& entry : entries) {
    if (entry.directory || !dosNameMatches(loc.name, entry.dosName)) continue;
    matched = true;
    // Look again at the entry itself, without following it: only a regular
    // file goes, and a file nobody may write is read-only for DOS.
    const auto status = host::entryStatus(folder.get(), entry.hostName);
    if (!status || status->kind != host::EntryKind::File || !status->writable ||
        !host::removeFile(folder.get(), entry.hostName))
      refused = true;
  }
  if (!matched) return ServiceError::FileNotFound;
  if (refused) return ServiceError::PermissionDenied;
  return {};
}

ServiceResult DosDiskServices::makeDirectory(std::string_view name) {
  const DosLocation loc = machine_.locate(name);
  // Every refusal is the one code, a write-protected image disk's included.
  if (!loc.ok() || loc.name.empty() || loc.wildcard || loc.fullText().size() > kMaxDirectoryText ||
      machine_.holdsImage(loc.drive))
    return ServiceError::CannotCreateDirectory;
  const HostHandle folder = machine_.openFolder(loc.drive, loc.dirs);
  if (!folder.valid() || findDosEntryAt(folder.get(), loc.name) || !host::makeFolder(folder.get(), loc.name))
    return ServiceError::CannotCreateDirectory;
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
