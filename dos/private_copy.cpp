#include "dos/private_copy.h"

#include <algorithm>
#include <random>
#include <set>
#include <system_error>

#include "host/host_folder.h"
#include "host/host_paths.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// A new folder of this user's alone below the system's temporary folder.
std::optional<fs::path> makePrivateFolder() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::random_device seed;
  std::mt19937_64 random(seed() ^ (std::uint64_t{seed()} << 32));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "qv-install-%012llx", static_cast<unsigned long long>(random() >> 16));
    const fs::path folder = base / name;
    if (host::makeNewPrivateFolder(folder, ec)) return folder;
    if (ec != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}

const DosEntry* entryNamed(const std::vector<DosEntry>& entries, const std::string& name, bool directory) {
  for (const DosEntry& e : entries)
    if (e.dosName == name && e.directory == directory) return &e;
  return nullptr;
}

}  // namespace

std::unique_ptr<PrivateCopy> PrivateCopy::make(Disk& disk, const Path& dirs, const DiskOpener& opener,
                                               DosFault& fault) {
  const std::optional<fs::path> folder = makePrivateFolder();
  fault = DosFault::CannotCreate;
  if (!folder) return nullptr;
  std::unique_ptr<PrivateCopy> copy(new PrivateCopy(disk, dirs, *folder));
  copy->copy_ = opener.open(*folder);
  if (copy->copy_) copy->root_ = copy->copy_->openDirectory({}, fault);
  if (!copy->root_) return nullptr;
  fault = copy->sync({});
  if (fault != DosFault::None) return nullptr;
  return copy;
}

PrivateCopy::~PrivateCopy() {
  root_.reset();
  copy_.reset();
  std::error_code ec;
  fs::remove_all(path_, ec);
}

PrivateCopy::Path PrivateCopy::onDisk(const Path& below) const {
  Path path = dirs_;
  path.insert(path.end(), below.begin(), below.end());
  return path;
}

std::optional<PrivateCopy::Known> PrivateCopy::hostStatusOf(NativeHandle folder, const std::string& hostName) {
  const auto status = host::entryStatus(folder, hostName);
  if (!status || status->kind != host::EntryKind::File) return std::nullopt;
  return Known{status->size, status->modifiedNs, status->inode, {}};
}

void PrivateCopy::forget(const Path& below) {
  for (auto it = known_.begin(); it != known_.end();) {
    const bool under = it->first.size() >= below.size() && std::equal(below.begin(), below.end(), it->first.begin());
    it = under ? known_.erase(it) : std::next(it);
  }
}

DosFault PrivateCopy::sync(const Path& below) {
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> from = disk_.openDirectory(onDisk(below), fault);
  if (!from) return fault;
  const std::unique_ptr<DiskDirectory> to = copy_->openDirectory(below, fault);
  if (!to) return fault;
  std::vector<DosEntry> image, copied;
  if ((fault = from->list(image)) != DosFault::None || (fault = to->list(copied)) != DosFault::None) return fault;
  std::map<std::string, Known>& known = known_[below];

  // What the copy holds that the directory does not (any more).
  for (const DosEntry& e : copied) {
    if (entryNamed(image, e.dosName, e.directory)) continue;
    Path deeper = below;
    deeper.push_back(e.dosName);
    if (e.directory) {
      const std::optional<fs::path> folder = copy_->hostPath(deeper);
      std::error_code ec;
      if (!folder || fs::remove_all(*folder, ec) == static_cast<std::uintmax_t>(-1)) return DosFault::CannotCreate;
      forget(deeper);
    } else if ((fault = to->deleteFiles(e.dosName)) != DosFault::None) {
      return fault;
    } else {
      known.erase(e.dosName);
    }
  }

  // The directory's files that the copy lacks, or holds otherwise than
  // they are now (written on the disk, or by a program since).
  std::vector<DosEntry> files;
  for (const DosEntry& e : image) {
    if (e.directory) continue;
    const auto was = known.find(e.dosName);
    const DosEntry* held = entryNamed(copied, e.dosName, false);
    const std::optional<Known> now = held ? hostStatusOf(to->hostFolder(), held->hostName) : std::nullopt;
    const std::string token = from->contentToken(e);
    const bool inLine =
        was != known.end() && now && was->second.sameHostFile(*now) && !token.empty() && token == was->second.token;
    if (!inLine) files.push_back(e);
  }
  const std::vector<CopyEnd> ends = to->copyInAll(*from, files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ends[i].ok()) return ends[i].fault;
    // A copy keeps the host spelling of the file it replaced, a new one has
    // its DOS name. (Not listed again through this handle: a listing the
    // host keeps for a handle may not show what was made since.)
    const DosEntry* replaced = entryNamed(copied, files[i].dosName, false);
    std::optional<Known> now = hostStatusOf(to->hostFolder(), replaced ? replaced->hostName : files[i].dosName);
    if (!now) return DosFault::CannotCreate;
    now->token = from->contentToken(files[i]);
    known[files[i].dosName] = *now;
  }

  for (const DosEntry& e : image) {
    if (!e.directory) continue;
    if (!entryNamed(copied, e.dosName, true) && (fault = to->makeDirectory(e.dosName)) != DosFault::None) return fault;
    Path deeper = below;
    deeper.push_back(e.dosName);
    if ((fault = sync(deeper)) != DosFault::None) return fault;
  }
  return DosFault::None;
}

DosFault PrivateCopy::writeBack(const Path& below) {
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> from = copy_->openDirectory(below, fault);
  if (!from) return fault;
  const std::unique_ptr<DiskDirectory> to = disk_.openDirectory(onDisk(below), fault);
  if (!to) return fault;
  std::vector<DosEntry> entries;
  if ((fault = from->list(entries)) != DosFault::None) return fault;
  DosFault first = DosFault::None;
  const auto note = [&](DosFault f) {
    if (first == DosFault::None) first = f;
  };
  std::map<std::string, Known>& known = known_[below];

  // What went: its files, and folders with all they held.
  for (auto it = known.begin(); it != known.end();) {
    if (entryNamed(entries, it->first, false)) {
      ++it;
      continue;
    }
    if (const DosFault f = to->deleteFiles(it->first); f != DosFault::None && f != DosFault::FileNotFound) note(f);
    it = known.erase(it);
  }
  std::vector<Path> gone;
  for (const auto& [folder, files] : known_) {
    if (folder.size() != below.size() + 1 || !std::equal(below.begin(), below.end(), folder.begin())) continue;
    if (!entryNamed(entries, folder.back(), true)) gone.push_back(folder);
  }
  for (const Path& folder : gone) {
    if (const DosFault f = removeFromDisk(folder); f != DosFault::None) note(f);
    forget(folder);
  }

  // What is new or changed, all at once.
  std::vector<DosEntry> changed;
  for (const DosEntry& e : entries) {
    if (e.directory) continue;
    const std::optional<Known> now = hostStatusOf(from->hostFolder(), e.hostName);
    const auto was = known.find(e.dosName);
    if (!now || was == known.end() || !was->second.sameHostFile(*now)) changed.push_back(e);
  }
  const std::vector<CopyEnd> ends = to->copyInAll(*from, changed);
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (!ends[i].ok()) {
      note(ends[i].fault);
      known.erase(changed[i].dosName);  // out of line: copied again next time
      continue;
    }
    std::optional<Known> now = hostStatusOf(from->hostFolder(), changed[i].hostName);
    DosEntry written;
    if (now && to->find(changed[i].dosName, written) == DosFault::None) {
      now->token = to->contentToken(written);
      known[changed[i].dosName] = *now;
    }
  }

  // And the folders, new ones made first.
  for (const DosEntry& e : entries) {
    if (!e.directory) continue;
    Path deeper = below;
    deeper.push_back(e.dosName);
    DosEntry already;
    if (to->find(e.dosName, already) != DosFault::None && to->makeDirectory(e.dosName) != DosFault::None) {
      note(DosFault::CannotCreate);
      continue;
    }
    if (const DosFault f = writeBack(deeper); f != DosFault::None) note(f);
  }
  return first;
}

DosFault PrivateCopy::removeFromDisk(const Path& below) {
  DosFault fault = DosFault::None;
  {
    const std::unique_ptr<DiskDirectory> gone = disk_.openDirectory(onDisk(below), fault);
    if (!gone) return fault == DosFault::PathNotFound ? DosFault::None : fault;
    std::vector<DosEntry> entries;
    if ((fault = gone->list(entries)) != DosFault::None) return fault;
    for (const DosEntry& e : entries) {
      if (!e.directory) continue;
      Path deeper = below;
      deeper.push_back(e.dosName);
      if ((fault = removeFromDisk(deeper)) != DosFault::None) return fault;
    }
    fault = gone->deleteFiles("*.*");
    if (fault != DosFault::None && fault != DosFault::FileNotFound) return fault;
  }
  Path parent = below;
  parent.pop_back();
  const std::unique_ptr<DiskDirectory> above = disk_.openDirectory(onDisk(parent), fault);
  if (!above) return fault;
  return above->removeDirectory(below.back());
}

}  // namespace qv
