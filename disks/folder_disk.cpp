#include "disks/folder_disk.h"

#include <cerrno>

#include "disks/dos_folder.h"
#include "dos/dos_name.h"
#include "host/file_copy.h"
#include "host/host_folder.h"
#include "host/host_paths.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// A DOS program copied out of an image has no execute bits to keep: its
// copy gets them by its extension, as DOS tells programs.
bool isProgramName(const std::string& dosName) {
  const auto dot = dosName.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : dosName.substr(dot + 1);
  return extension == "EXE" || extension == "COM" || extension == "BAT";
}

// The fault a failed host copy stands for.
CopyEnd endOf(const CopyResult& result) {
  switch (result.outcome) {
    case CopyOutcome::Copied: return {};
    case CopyOutcome::DiskFull: return {DosFault::DiskFull, false};
    case CopyOutcome::SourceUnreadable:
      return {result.error == EACCES || result.error == EPERM ? DosFault::AccessDenied : DosFault::FileNotFound, true};
    case CopyOutcome::DestinationUnwritable:
      return {result.error == EROFS ? DosFault::WriteProtected : DosFault::CannotCreate, false};
  }
  return {DosFault::CannotCreate, false};
}

class FolderDirectory final : public DiskDirectory {
 public:
  explicit FolderDirectory(HostHandle folder) : folder_(std::move(folder)) {}

  DosFault list(std::vector<DosEntry>& entries) override {
    bool readable = false;
    entries = readDosFolderAt(folder_.get(), &readable);
    return readable ? DosFault::None : DosFault::NotReady;
  }

  DosFault find(std::string_view name, DosEntry& entry) override {
    std::optional<DosEntry> found = findDosEntryAt(folder_.get(), name);
    if (!found) return DosFault::FileNotFound;
    entry = std::move(*found);
    return DosFault::None;
  }

  DosFault readFile(const DosEntry& file, const ByteSink& sink) override {
    // A copy between host folders goes by the host's own copy (copyIn);
    // this serves a disk that is written otherwise.
    FileReader reader(folder_.get(), file.hostName);
    if (!reader.valid())
      return reader.error() == EACCES || reader.error() == EPERM ? DosFault::AccessDenied : DosFault::FileNotFound;
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (true) {
      const long n = reader.read(buffer);
      if (n < 0) return DosFault::ReadError;
      if (n == 0) return DosFault::None;
      if (!sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)))) return DosFault::None;
    }
  }

  DosFault makeDirectory(std::string_view name) override {
    const std::string dosName(name);
    if (findDosEntryAt(folder_.get(), dosName) || !host::makeFolder(folder_.get(), dosName))
      return DosFault::CannotCreate;
    return DosFault::None;
  }

  DosFault deleteFiles(std::string_view pattern) override {
    // Read and delete through one handle of the folder, so that the names
    // deleted are the names read there.
    bool readable = false;
    const std::vector<DosEntry> entries = readDosFolderAt(folder_.get(), &readable);
    if (!readable) return DosFault::NotReady;
    bool matched = false;
    bool refused = false;
    for (const DosEntry& entry : entries) {
      if (entry.directory || !dosNameMatches(pattern, entry.dosName)) continue;
      matched = true;
      // Look again at the entry itself, without following it: only a
      // regular file goes, and a file nobody may write is read-only for DOS.
      const auto status = host::entryStatus(folder_.get(), entry.hostName);
      if (!status || status->kind != host::EntryKind::File || !status->writable ||
          !host::removeFile(folder_.get(), entry.hostName))
        refused = true;
    }
    if (!matched) return DosFault::FileNotFound;
    return refused ? DosFault::AccessDenied : DosFault::None;
  }

  CopyEnd copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) override {
    const NativeHandle folder = folder_.get();
    const std::string destination = targetName(folder, std::string(name));
    if (destination.empty()) return {DosFault::CannotCreate, false};
    const NativeHandle sourceFolder = from.hostFolder();
    if (sourceFolder != kNoHandle && sameFile(sourceFolder, file.hostName, folder, destination))
      return {DosFault::SameFile, false};
    // Renaming over a read-only file would bypass its protection; writing
    // into it would fail.
    if (isReadOnly(folder, destination)) return {DosFault::AccessDenied, false};
    // A host file is copied by the host, with its permissions.
    if (sourceFolder != kNoHandle) return endOf(copyHostFile(sourceFolder, file.hostName, folder, destination));

    // Any other is read whole into a temporary beside the destination,
    // named only once every byte arrived: a file that cannot be read whole
    // leaves nothing behind.
    FileWriter writer(folder, destination);
    if (isProgramName(file.dosName)) writer.makeExecutable();
    if (writer.status().outcome == CopyOutcome::Copied) {
      const DosFault fault = from.readFile(file, [&](std::span<const std::uint8_t> chunk) {
        return writer.write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
      });
      if (fault != DosFault::None) return {fault, true};
    }
    const CopyResult result = writer.finish();
    if (result.outcome == CopyOutcome::SourceUnreadable) return {DosFault::CannotCreate, false};
    return endOf(result);
  }

  std::optional<host::LocalTime> modified(const DosEntry& file) override {
    const auto status = host::entryStatus(folder_.get(), file.hostName);
    if (!status) return std::nullopt;
    // Whole seconds, rounded down also before 1970.
    const std::int64_t ns = status->modifiedNs;
    return host::localTimeOf(ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0));
  }

  NativeHandle hostFolder() const override { return folder_.get(); }

 private:
  // The host name in `folder` that the DOS name `dosName` stands for: the
  // existing file's own spelling, or the upper-case name for a new file.
  // Empty when that name is taken by a directory or by a host entry the DOS
  // layer does not show (which must not be replaced).
  static std::string targetName(NativeHandle folder, const std::string& dosName) {
    if (std::optional<DosEntry> entry = findDosEntryAt(folder, dosName)) {
      return entry->directory ? std::string() : entry->hostName;
    }
    bool missing = false;
    if (host::entryStatus(folder, dosName, &missing) || !missing) return {};
    return dosName;
  }

  static bool sameFile(NativeHandle folderA, const std::string& a, NativeHandle folderB, const std::string& b) {
    const auto first = host::entryStatus(folderA, a);
    const auto second = host::entryStatus(folderB, b);
    return first && second && first->device == second->device && first->inode == second->inode;
  }

  // An existing file that nobody may write (DOS's read-only attribute).
  static bool isReadOnly(NativeHandle folder, const std::string& name) {
    const auto status = host::entryStatus(folder, name);
    return status && !status->writable;
  }

  HostHandle folder_;
};

class FolderDisk final : public Disk {
 public:
  explicit FolderDisk(fs::path root) : root_(std::move(root)) {}

  bool ready() override { return host::isReadableFolder(root_); }

  std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>& dirs, DosFault& fault) override {
    HostHandle folder = host::openFolder(root_);
    if (!folder.valid()) {
      fault = DosFault::NotReady;
      return nullptr;
    }
    for (const auto& element : dirs) {
      const auto entry = findDosEntryAt(folder.get(), element);
      if (!entry || !entry->directory) {
        fault = DosFault::PathNotFound;
        return nullptr;
      }
      folder = host::openSubfolder(folder.get(), entry->hostName);
      if (!folder.valid()) {
        fault = DosFault::PathNotFound;
        return nullptr;
      }
    }
    fault = DosFault::None;
    return std::make_unique<FolderDirectory>(std::move(folder));
  }

  std::optional<std::uint64_t> freeBytes() override {
    if (!ready()) return std::nullopt;
    return host::freeBytes(root_);
  }

  DosFault writeFault() const override { return DosFault::None; }

  std::optional<fs::path> hostPath(const std::vector<std::string>& dirs) override {
    fs::path host = root_;
    for (const auto& element : dirs) {
      const auto entry = findDosEntry(host, element);
      if (!entry || !entry->directory) return std::nullopt;
      host /= host::hostPath(entry->hostName);
    }
    return host;
  }

 private:
  fs::path root_;
};

}  // namespace

std::unique_ptr<Disk> openFolderDisk(const fs::path& root) { return std::make_unique<FolderDisk>(root); }

}  // namespace qv
