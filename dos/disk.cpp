// What every disk does the same way, unless it knows a quicker one.
#include "dos/disk.h"

#include "dos/dos_name.h"

namespace qv {

DosFault DiskDirectory::find(std::string_view name, DosEntry& entry) {
  std::vector<DosEntry> entries;
  if (const DosFault fault = list(entries); fault != DosFault::None) return fault;
  for (DosEntry& e : entries) {
    if (e.dosName != name) continue;
    entry = std::move(e);
    return DosFault::None;
  }
  return DosFault::FileNotFound;
}

DosFault refusedDeletion(const std::vector<DosEntry>& entries, std::string_view pattern, DosFault fault) {
  for (const DosEntry& e : entries)
    if (!e.directory && dosNameMatches(pattern, e.dosName)) return fault;
  return DosFault::FileNotFound;
}

std::vector<CopyEnd> DiskDirectory::copyInAll(DiskDirectory& from, std::span<const DosEntry> files) {
  std::vector<CopyEnd> ends;
  for (const DosEntry& file : files) ends.push_back(copyIn(file.dosName, from, file));
  return ends;
}

DosFault DiskDirectory::removeDirectory(std::string_view) { return DosFault::AccessDenied; }

DosFault Disk::findDirectory(const std::vector<std::string>& dirs) {
  DosFault fault = DosFault::None;
  return openDirectory(dirs, fault) ? DosFault::None : fault;
}

}  // namespace qv
