#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "host/host_folder.h"

namespace qv::host {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

std::optional<std::vector<Entry>> readOpenFolder(DIR* opened) {
  std::unique_ptr<DIR, DirCloser> dir(opened);
  if (!dir) return std::nullopt;
  std::vector<Entry> entries;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::Other;
    switch (entry->d_type) {
      case DT_REG: kind = EntryKind::File; break;
      case DT_DIR: kind = EntryKind::Folder; break;
      case DT_UNKNOWN: {
        // Some file systems do not say: look at the entry itself.
        struct stat st {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) kind = kindOfMode(st.st_mode);
        break;
      }
      default: break;
    }
    entries.push_back({name, kind});
  }
  return entries;
}

}  // namespace

bool isReadableFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  return dir != nullptr;
}

HostHandle openFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  return HostHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

HostHandle openSubfolder(NativeHandle folder, const std::string& name) {
  return HostHandle(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<std::vector<Entry>> listFolder(const std::filesystem::path& folder) {
  return readOpenFolder(opendir(folder.c_str()));
}

std::optional<std::vector<Entry>> listFolder(NativeHandle folder) {
  // fdopendir takes over its descriptor: give it a copy, read from the start.
  const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return std::nullopt;
  }
  rewinddir(dir);
  return readOpenFolder(dir);
}

std::optional<EntryStatus> entryStatus(NativeHandle folder, const std::string& name, bool* missing) {
  struct stat st {};
  const bool found = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (missing) *missing = !found && errno == ENOENT;
  if (!found) return std::nullopt;
  return EntryStatus{kindOfMode(st.st_mode),
                     (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0,
                     static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),
                     std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

bool canExecute(NativeHandle folder, const std::string& name) { return faccessat(folder, name.c_str(), X_OK, 0) == 0; }

bool canExecute(const std::filesystem::path& path) { return access(path.c_str(), X_OK) == 0; }

bool removeFile(NativeHandle folder, const std::string& name) { return unlinkat(folder, name.c_str(), 0) == 0; }

bool makeFolder(NativeHandle folder, const std::string& name) { return mkdirat(folder, name.c_str(), 0777) == 0; }

std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder) {
  struct statvfs st {};
  if (statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace qv::host
