#include "dos/private_copy.h"

#include <algorithm>
#include <random>
#include <set>
#include <system_error>

#include "host/host_folder.h"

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
    if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return folder;
    }
    if (ec) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<PrivateCopy> PrivateCopy::make(Disk& disk, const std::vector<std::string>& dirs,
                                               const DiskOpener& opener, DosFault& fault) {
  const std::optional<fs::path> folder = makePrivateFolder();
  fault = DosFault::CannotCreate;
  if (!folder) return nullptr;
  std::unique_ptr<PrivateCopy> copy(new PrivateCopy(disk, dirs, *folder));
  copy->copy_ = opener.open(*folder);
  if (copy->copy_) copy->root_ = copy->copy_->openDirectory({}, fault);
  if (!copy->root_) return nullptr;
  fault = copy->copyIn({});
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

std::optional<PrivateCopy::Known> PrivateCopy::knownOf(NativeHandle folder, const std::string& hostName) {
  const auto status = host::entryStatus(folder, hostName);
  if (!status || status->kind != host::EntryKind::File) return std::nullopt;
  return Known{status->size, status->modifiedNs, status->inode};
}

DosFault PrivateCopy::copyIn(const Path& below) {
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> from = disk_.openDirectory(onDisk(below), fault);
  const std::unique_ptr<DiskDirectory> to = copy_->openDirectory(below, fault);
  if (!from || !to) return fault;
  std::vector<DosEntry> entries;
  if ((fault = from->list(entries)) != DosFault::None) return fault;
  std::vector<DosEntry> files;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(files),
               [](const DosEntry& e) { return !e.directory; });
  for (const CopyEnd& end : to->copyInAll(*from, files))
    if (!end.ok()) return end.fault;
  // What each copy is now, to tell later whether the program changed it.
  std::map<std::string, Known>& known = known_[below];
  std::vector<DosEntry> copied;
  if ((fault = to->list(copied)) != DosFault::None) return fault;
  for (const DosEntry& e : copied)
    if (const auto k = knownOf(to->hostFolder(), e.hostName); k && !e.directory) known[e.dosName] = *k;
  for (const DosEntry& e : entries) {
    if (!e.directory) continue;
    if ((fault = to->makeDirectory(e.dosName)) != DosFault::None) return fault;
    Path deeper = below;
    deeper.push_back(e.dosName);
    if ((fault = copyIn(deeper)) != DosFault::None) return fault;
  }
  return DosFault::None;
}

DosFault PrivateCopy::writeBack() { return writeBack({}); }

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
  const std::map<std::string, Known> known = known_[below];
  std::set<std::string> there;
  for (const DosEntry& e : entries) there.insert(e.dosName);

  // What went: its files, and folders with all they held.
  for (const auto& [name, was] : known)
    if (!there.count(name) || std::any_of(entries.begin(), entries.end(),
                                          [&](const DosEntry& e) { return e.dosName == name && e.directory; }))
      if (const DosFault f = to->deleteFiles(name); f != DosFault::None && f != DosFault::FileNotFound) note(f);
  for (const auto& [folder, files] : known_) {
    if (folder.size() != below.size() + 1 || !std::equal(below.begin(), below.end(), folder.begin())) continue;
    const bool stays = std::any_of(entries.begin(), entries.end(),
                                   [&](const DosEntry& e) { return e.directory && e.dosName == folder.back(); });
    if (!stays)
      if (const DosFault f = removeFromDisk(folder); f != DosFault::None) note(f);
  }

  // What is new or changed, all at once.
  std::vector<DosEntry> changed;
  for (const DosEntry& e : entries) {
    if (e.directory) continue;
    const auto now = knownOf(from->hostFolder(), e.hostName);
    const auto was = known.find(e.dosName);
    if (!now || was == known.end() || !(was->second == *now)) changed.push_back(e);
  }
  for (const CopyEnd& end : to->copyInAll(*from, changed))
    if (!end.ok()) note(end.fault);

  // And the folders, new ones made first.
  for (const DosEntry& e : entries) {
    if (!e.directory) continue;
    Path deeper = below;
    deeper.push_back(e.dosName);
    if (!known_.count(deeper)) {
      DosEntry already;
      if (to->find(e.dosName, already) != DosFault::None && to->makeDirectory(e.dosName) != DosFault::None) {
        note(DosFault::CannotCreate);
        continue;
      }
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
