#include "services/dos_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "services/dos_name.h"

namespace qv {
namespace {

// Regular file or directory in its own right; nullopt for anything else
// (symbolic links above all, whatever they point to).
std::optional<bool> plainKind(DIR* dir, const dirent* entry) {
  switch (entry->d_type) {
    case DT_REG: return false;
    case DT_DIR: return true;
    case DT_UNKNOWN: break;
    default: return std::nullopt;
  }
  struct stat st {};
  if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return false;
  if (S_ISDIR(st.st_mode)) return true;
  return std::nullopt;
}

// True when `candidate` has the better claim to a DOS name than `holder`.
bool betterClaim(const DosEntry& candidate, const DosEntry& holder) {
  const bool candidateExact = candidate.hostName == candidate.dosName;
  const bool holderExact = holder.hostName == holder.dosName;
  if (candidateExact != holderExact) return candidateExact;
  return candidate.hostName < holder.hostName;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

namespace {

std::vector<DosEntry> readOpenFolder(DIR* opened, bool* readable) {
  std::vector<DosEntry> entries;
  std::unique_ptr<DIR, DirCloser> dir(opened);
  if (readable) *readable = dir != nullptr;
  if (!dir) return entries;

  std::unordered_map<std::string, std::size_t> byDosName;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view hostName = entry->d_name;
    if (hostName == "." || hostName == ".." || !isValidDosName(hostName)) continue;
    const auto kind = plainKind(dir.get(), entry);
    if (!kind) continue;
    DosEntry candidate{dosUpper(hostName), std::string(hostName), *kind};
    const auto [slot, added] = byDosName.try_emplace(candidate.dosName, entries.size());
    if (added)
      entries.push_back(std::move(candidate));
    else if (betterClaim(candidate, entries[slot->second]))
      entries[slot->second] = std::move(candidate);
  }
  std::sort(entries.begin(), entries.end(), [](const DosEntry& a, const DosEntry& b) { return a.dosName < b.dosName; });
  return entries;
}

}  // namespace

std::vector<DosEntry> readDosFolder(const std::filesystem::path& folder, bool* readable) {
  return readOpenFolder(opendir(folder.c_str()), readable);
}

std::vector<DosEntry> readDosFolderAt(int folderFd, bool* readable) {
  // fdopendir takes over its descriptor: give it a copy.
  const int copy = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (copy >= 0 && !dir) close(copy);
  if (dir) rewinddir(dir);
  return readOpenFolder(dir, readable);
}

namespace {

std::optional<DosEntry> entryNamed(std::vector<DosEntry> entries, std::string_view dosName) {
  for (DosEntry& entry : entries)
    if (entry.dosName == dosName) return std::move(entry);
  return std::nullopt;
}

}  // namespace

std::optional<DosEntry> findDosEntry(const std::filesystem::path& folder, std::string_view dosName) {
  return entryNamed(readDosFolder(folder), dosName);
}

std::optional<DosEntry> findDosEntryAt(int folderFd, std::string_view dosName) {
  return entryNamed(readDosFolderAt(folderFd), dosName);
}

}  // namespace qv
