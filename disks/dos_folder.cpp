#include "disks/dos_folder.h"

#include <algorithm>
#include <unordered_map>

#include "dos/dos_name.h"
#include "host/host_folder.h"

namespace qv {
namespace {

// True when `candidate` has the better claim to a DOS name than `holder`.
bool betterClaim(const DosEntry& candidate, const DosEntry& holder) {
  const bool candidateExact = candidate.hostName == candidate.dosName;
  const bool holderExact = holder.hostName == holder.dosName;
  if (candidateExact != holderExact) return candidateExact;
  return candidate.hostName < holder.hostName;
}

// The visible entries among a folder's host entries: plain files and
// folders with 8.3 names (a link, whatever it points to, is never one), one
// per DOS name, sorted by it.
std::vector<DosEntry> visibleEntries(const std::optional<std::vector<host::Entry>>& listed, bool* readable) {
  if (readable) *readable = listed.has_value();
  std::vector<DosEntry> entries;
  if (!listed) return entries;
  std::unordered_map<std::string, std::size_t> byDosName;
  for (const host::Entry& entry : *listed) {
    if (entry.kind == host::EntryKind::Other || !isValidDosName(entry.name)) continue;
    DosEntry candidate{dosUpper(entry.name), entry.name, entry.kind == host::EntryKind::Folder};
    const auto [slot, added] = byDosName.try_emplace(candidate.dosName, entries.size());
    if (added)
      entries.push_back(std::move(candidate));
    else if (betterClaim(candidate, entries[slot->second]))
      entries[slot->second] = std::move(candidate);
  }
  std::sort(entries.begin(), entries.end(), [](const DosEntry& a, const DosEntry& b) { return a.dosName < b.dosName; });
  return entries;
}

std::optional<DosEntry> entryNamed(std::vector<DosEntry> entries, std::string_view dosName) {
  for (DosEntry& entry : entries)
    if (entry.dosName == dosName) return std::move(entry);
  return std::nullopt;
}

}  // namespace

std::vector<DosEntry> readDosFolder(const std::filesystem::path& folder, bool* readable) {
  return visibleEntries(host::listFolder(folder), readable);
}

std::vector<DosEntry> readDosFolderAt(NativeHandle folder, bool* readable) {
  return visibleEntries(host::listFolder(folder), readable);
}

std::optional<DosEntry> findDosEntry(const std::filesystem::path& folder, std::string_view dosName) {
  return entryNamed(readDosFolder(folder), dosName);
}

std::optional<DosEntry> findDosEntryAt(NativeHandle folder, std::string_view dosName) {
  return entryNamed(readDosFolderAt(folder), dosName);
}

}  // namespace qv
