#include "disks/overlay_disk.h"

#include <algorithm>
#include <set>

#include "disks/folder_disk.h"
#include "dos/dos_name.h"
#include "host/file_copy.h"
#include "host/host_folder.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The emulator's marks in a folder of the overlay (drive_overlay.cpp of
// dosbox-staging: special_prefix "DBOVERLAY", operations DEL and RMD).
constexpr std::string_view kDeleted = "DBOVERLAY_DEL_";
constexpr std::string_view kRemoved = "DBOVERLAY_RMD_";
// What the emulator writes into a mark.
constexpr std::string_view kMarkContent = "empty";

using Path = std::vector<std::string>;

// A directory in each layer: the folder's (unless it is not there, or it or
// a folder above it was removed) and the overlay's (unless not made yet).
struct Layers {
  std::unique_ptr<DiskDirectory> base;
  std::unique_ptr<DiskDirectory> overlay;
};

struct Marks {
  std::set<std::string> deleted, removed;  // DOS names
};

Marks marksIn(const DiskDirectory* overlay) {
  Marks marks;
  if (!overlay) return marks;
  const std::optional<std::vector<host::Entry>> entries = host::listFolder(overlay->hostFolder());
  if (!entries) return marks;
  for (const host::Entry& e : *entries) {
    if (e.kind != host::EntryKind::File) continue;
    if (e.name.starts_with(kDeleted)) marks.deleted.insert(e.name.substr(kDeleted.size()));
    if (e.name.starts_with(kRemoved)) marks.removed.insert(e.name.substr(kRemoved.size()));
  }
  return marks;
}

bool hasEntry(const std::vector<DosEntry>& entries, const std::string& name) {
  return std::any_of(entries.begin(), entries.end(), [&](const DosEntry& e) { return e.dosName == name; });
}

class OverlayDisk;

class OverlayDirectory final : public DiskDirectory {
 public:
  OverlayDirectory(OverlayDisk& disk, Path dirs, Layers layers)
      : disk_(disk), dirs_(std::move(dirs)), layers_(std::move(layers)) {}

  DosFault list(std::vector<DosEntry>& entries) override;
  DosFault readFile(const DosEntry& file, const ByteSink& sink) override;
  std::optional<host::LocalTime> modified(const DosEntry& file) override;
  DosFault makeDirectory(std::string_view name) override;
  DosFault deleteFiles(std::string_view pattern) override;
  CopyEnd copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) override;
  NativeHandle hostFolder() const override;

  // Whether every entry of the directory lies in the overlay.
  bool allInOverlay() const;

 private:
  // The layer that holds the visible file `name`, and its entry there;
  // null when the file is not there.
  DiskDirectory* holder(const std::string& name, DosEntry& own);
  // The base's entries the drive shows: not shadowed by one of the
  // overlay's, not marked as gone.
  DosFault baseEntries(const std::vector<DosEntry>& overlay, const Marks& marks, std::vector<DosEntry>& out) const;
  // Makes the directory in the overlay (with the folders above it) when
  // it is not there yet.
  DosFault ensureOverlay();
  DosFault mark(std::string_view prefix, const std::string& name);
  void unmark(std::string_view prefix, const std::string& name);

  OverlayDisk& disk_;
  Path dirs_;
  Layers layers_;
};

class OverlayDisk final : public Disk {
 public:
  OverlayDisk(const fs::path& folder, const fs::path& overlay)
      : base_(openFolderDisk(folder)), overlay_(openFolderDisk(overlay)) {}

  bool ready() override { return base_->ready() && overlay_->ready(); }

  // The directory's layers, element by element: an entry of the overlay
  // hides the folder's of the same name, a folder of it marked removed is
  // gone, and a file of the overlay hides a folder of the base.
  DosFault layers(const Path& dirs, Layers& out) {
    DosFault fault = DosFault::None;
    out.base = base_->openDirectory({}, fault);
    if (!out.base) return fault;
    out.overlay = overlay_->openDirectory({}, fault);
    if (!out.overlay) return DosFault::NotReady;
    Path at;
    for (const std::string& element : dirs) {
      at.push_back(element);
      DosEntry inOverlay, inBase;
      const bool overlayHas = out.overlay && out.overlay->find(element, inOverlay) == DosFault::None;
      if (overlayHas && !inOverlay.directory) return DosFault::PathNotFound;
      const bool removed = marksIn(out.overlay.get()).removed.contains(element);
      const bool baseHas =
          out.base && !removed && out.base->find(element, inBase) == DosFault::None && inBase.directory;
      out.overlay = overlayHas ? overlay_->openDirectory(at, fault) : nullptr;
      out.base = baseHas ? base_->openDirectory(at, fault) : nullptr;
      if (!out.overlay && !out.base) return DosFault::PathNotFound;
    }
    return DosFault::None;
  }

  std::unique_ptr<DiskDirectory> openDirectory(const Path& dirs, DosFault& fault) override {
    Layers found;
    fault = layers(dirs, found);
    if (fault != DosFault::None) return nullptr;
    return std::make_unique<OverlayDirectory>(*this, dirs, std::move(found));
  }

  // What the overlay's file system holds: every write goes there.
  std::optional<std::uint64_t> freeBytes() override {
    if (!ready()) return std::nullopt;
    return overlay_->freeBytes();
  }
  DosFault writeFault() const override { return DosFault::None; }

  // A directory that lies in the overlay whole is there; any other where
  // the folder's part of it is.
  std::optional<fs::path> hostPath(const Path& dirs) override {
    DosFault fault = DosFault::None;
    std::unique_ptr<DiskDirectory> directory = openDirectory(dirs, fault);
    if (!directory) return std::nullopt;
    const bool overlaid = static_cast<OverlayDirectory&>(*directory).allInOverlay();
    return overlaid ? overlay_->hostPath(dirs) : base_->hostPath(dirs);
  }

  // The overlay's folder of the directory, once a write made it.
  std::optional<fs::path> writtenPath(const Path& dirs) override {
    Layers found;
    if (layers(dirs, found) != DosFault::None) return std::nullopt;
    return found.overlay ? overlay_->hostPath(dirs) : base_->hostPath(dirs);
  }

  Disk& overlayLayer() { return *overlay_; }

 private:
  std::unique_ptr<Disk> base_;
  std::unique_ptr<Disk> overlay_;
};

DosFault OverlayDirectory::baseEntries(const std::vector<DosEntry>& overlay, const Marks& marks,
                                       std::vector<DosEntry>& out) const {
  out.clear();
  if (!layers_.base) return DosFault::None;
  std::vector<DosEntry> base;
  if (const DosFault fault = layers_.base->list(base); fault != DosFault::None) return fault;
  for (DosEntry& e : base) {
    if (hasEntry(overlay, e.dosName)) continue;
    if ((e.directory ? marks.removed : marks.deleted).contains(e.dosName)) continue;
    out.push_back(std::move(e));
  }
  return DosFault::None;
}

DosFault OverlayDirectory::list(std::vector<DosEntry>& entries) {
  entries.clear();
  if (layers_.overlay)
    if (const DosFault fault = layers_.overlay->list(entries); fault != DosFault::None) return fault;
  std::vector<DosEntry> base;
  if (const DosFault fault = baseEntries(entries, marksIn(layers_.overlay.get()), base); fault != DosFault::None)
    return fault;
  entries.insert(entries.end(), std::make_move_iterator(base.begin()), std::make_move_iterator(base.end()));
  // Sorted by DOS name, as a folder's entries are.
  std::sort(entries.begin(), entries.end(), [](const DosEntry& a, const DosEntry& b) { return a.dosName < b.dosName; });
  return DosFault::None;
}

bool OverlayDirectory::allInOverlay() const {
  if (!layers_.overlay) return false;
  std::vector<DosEntry> overlay, base;
  if (layers_.overlay->list(overlay) != DosFault::None) return false;
  return baseEntries(overlay, marksIn(layers_.overlay.get()), base) == DosFault::None && base.empty();
}

NativeHandle OverlayDirectory::hostFolder() const { return allInOverlay() ? layers_.overlay->hostFolder() : kNoHandle; }

DiskDirectory* OverlayDirectory::holder(const std::string& name, DosEntry& own) {
  if (layers_.overlay && layers_.overlay->find(name, own) == DosFault::None)
    return own.directory ? nullptr : layers_.overlay.get();
  if (!layers_.base || marksIn(layers_.overlay.get()).deleted.contains(name)) return nullptr;
  if (layers_.base->find(name, own) != DosFault::None || own.directory) return nullptr;
  return layers_.base.get();
}

DosFault OverlayDirectory::readFile(const DosEntry& file, const ByteSink& sink) {
  DosEntry own;
  DiskDirectory* layer = holder(file.dosName, own);
  return layer ? layer->readFile(own, sink) : DosFault::FileNotFound;
}

std::optional<host::LocalTime> OverlayDirectory::modified(const DosEntry& file) {
  DosEntry own;
  DiskDirectory* layer = holder(file.dosName, own);
  return layer ? layer->modified(own) : std::nullopt;
}

DosFault OverlayDirectory::ensureOverlay() {
  if (layers_.overlay) return DosFault::None;
  Disk& overlay = disk_.overlayLayer();
  DosFault fault = DosFault::None;
  std::unique_ptr<DiskDirectory> at = overlay.openDirectory({}, fault);
  Path made;
  for (const std::string& element : dirs_) {
    if (!at) return fault;
    made.push_back(element);
    DosEntry entry;
    if (at->find(element, entry) != DosFault::None)
      if (const DosFault refused = at->makeDirectory(element); refused != DosFault::None) return refused;
    at = overlay.openDirectory(made, fault);
  }
  if (!at) return fault;
  layers_.overlay = std::move(at);
  return DosFault::None;
}

DosFault OverlayDirectory::mark(std::string_view prefix, const std::string& name) {
  if (const DosFault fault = ensureOverlay(); fault != DosFault::None) return fault;
  FileWriter writer(layers_.overlay->hostFolder(), std::string(prefix) + name);
  writer.write(kMarkContent);
  return writer.finish().outcome == CopyOutcome::Copied ? DosFault::None : DosFault::AccessDenied;
}

void OverlayDirectory::unmark(std::string_view prefix, const std::string& name) {
  if (layers_.overlay) host::removeFile(layers_.overlay->hostFolder(), std::string(prefix) + name);
}

DosFault OverlayDirectory::makeDirectory(std::string_view name) {
  const std::string dosName(name);
  std::vector<DosEntry> entries;
  if (const DosFault fault = list(entries); fault != DosFault::None) return fault;
  if (hasEntry(entries, dosName)) return DosFault::CannotCreate;
  // A folder of the base removed before comes back, as the emulator brings
  // it back.
  DosEntry inBase;
  if (layers_.base && layers_.base->find(dosName, inBase) == DosFault::None && inBase.directory &&
      marksIn(layers_.overlay.get()).removed.contains(dosName)) {
    unmark(kRemoved, dosName);
    return DosFault::None;
  }
  if (const DosFault fault = ensureOverlay(); fault != DosFault::None) return DosFault::CannotCreate;
  return layers_.overlay->makeDirectory(name);
}

DosFault OverlayDirectory::deleteFiles(std::string_view pattern) {
  const Marks marks = marksIn(layers_.overlay.get());
  std::vector<DosEntry> overlay, base;
  if (layers_.overlay)
    if (const DosFault fault = layers_.overlay->list(overlay); fault != DosFault::None) return fault;
  // The base's files of the pattern go too, the shadowed ones among them:
  // none may show once the overlay's copy is gone.
  if (layers_.base)
    if (const DosFault fault = layers_.base->list(base); fault != DosFault::None) return fault;
  std::erase_if(base, [&](const DosEntry& e) {
    return e.directory || marks.deleted.contains(e.dosName) || !dosNameMatches(pattern, e.dosName);
  });
  const bool inOverlay = std::any_of(overlay.begin(), overlay.end(), [&](const DosEntry& e) {
    return !e.directory && dosNameMatches(pattern, e.dosName);
  });
  if (!inOverlay && base.empty()) return DosFault::FileNotFound;
  DosFault result = DosFault::None;
  if (inOverlay) result = layers_.overlay->deleteFiles(pattern);
  for (const DosEntry& e : base)
    if (const DosFault fault = mark(kDeleted, e.dosName); fault != DosFault::None) result = fault;
  return result;
}

CopyEnd OverlayDirectory::copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) {
  const std::string dosName(name);
  DosEntry existing;
  if (find(dosName, existing) == DosFault::None && existing.directory) return {DosFault::CannotCreate, false};
  if (ensureOverlay() != DosFault::None) return {DosFault::CannotCreate, false};
  const CopyEnd end = layers_.overlay->copyIn(name, from, file);
  if (end.ok()) unmark(kDeleted, dosName);
  return end;
}

}  // namespace

std::unique_ptr<Disk> openOverlayDisk(const fs::path& folder, const fs::path& overlay) {
  return std::make_unique<OverlayDisk>(folder, overlay);
}

}  // namespace qv
