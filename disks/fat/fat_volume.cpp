#include "disks/fat/fat_volume.h"

#include <algorithm>
#include <array>
#include <set>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_entries.h"
#include "disks/fat/fat_names.h"

namespace qv::fat {
namespace {

// The largest piece read from the source at once.
constexpr std::uint64_t kReadPiece = 64 * 1024;
// No directory holds more entries (their number must fit in 16 bits); DOS
// looks no further.
constexpr std::size_t kMaxDirectoryEntries = 65536;

}  // namespace

std::string_view statusText(Status status) {
  switch (status) {
    case Status::ok: return "ok";
    case Status::notFat: return "not a FAT volume";
    case Status::damaged: return "damaged";
    case Status::readError: return "read error";
    case Status::notFound: return "not found";
    case Status::pathNotFound: return "path not found";
    case Status::notDirectory: return "not a directory";
    case Status::isDirectory: return "is a directory";
    case Status::stopped: return "stopped";
  }
  return "unknown";
}

Volume::Opened Volume::open(ByteSource& source, Extent extent) {
  Opened result;
  const std::uint64_t whole = source.size();
  if (extent.offset > whole) extent.offset = whole;
  extent.length = std::min(extent.length, whole - extent.offset);
  const std::uint64_t size = extent.length;
  Volume volume(source, extent, Geometry{});
  if (size < 512) return result;
  std::array<std::uint8_t, 512> boot{};
  if (!volume.read(0, boot)) {
    result.status = Status::readError;
    return result;
  }
  std::optional<Geometry> geometry = geometryFromBootSector(boot);
  bool parameterBlock = geometry.has_value();
  if (!geometry && size >= 515) {
    // An early diskette: the FAT starts in the second sector with the media
    // byte and two bytes of ones.
    std::array<std::uint8_t, 3> head{};
    if (!volume.read(512, head)) {
      result.status = Status::readError;
      return result;
    }
    if (head[1] == 0xFF && head[2] == 0xFF) geometry = geometryFromMediaByte(head[0], size);
  }
  if (!geometry) return result;

  volume.geometry_ = *geometry;
  volume.hasParameterBlock_ = parameterBlock;
  const Geometry& g = volume.geometry_;
  // The boot sector, the FATs and the root directory must be there whole
  // (which bounds the FAT and the root read below by the image); data
  // clusters past the end of a truncated image are checked as they are
  // used.
  if (std::uint64_t{g.firstDataSector()} * g.bytesPerSector > size) {
    result.status = Status::damaged;
    return result;
  }
  const std::uint64_t entries = std::uint64_t{g.clusterCount()} + 2;
  volume.fat_.resize(g.isFat12() ? (entries * 3 + 1) / 2 : entries * 2);
  if (!volume.read(std::uint64_t{g.firstFatSector()} * g.bytesPerSector, volume.fat_)) {
    result.status = Status::readError;
    return result;
  }
  for (std::uint32_t c = 2; c < entries; ++c)
    if (volume.fatEntry(c) == 0) ++volume.freeClusters_;

  if (parameterBlock && boot[0x26] == 0x29) {
    volume.serial_ = le32(boot, 0x27);
    std::string bootLabel = storedLabel(std::span<const std::uint8_t>(boot).subspan(0x2B, 11));
    if (!bootLabel.empty() && bootLabel != "NO NAME") volume.label_ = bootLabel;
  }
  std::vector<Listed> root;
  std::optional<std::string> rootLabel;
  const Status status = volume.readDirectory(0, true, root, &rootLabel);
  if (status != Status::ok) {
    result.status = status;
    return result;
  }
  if (rootLabel) volume.label_ = rootLabel;
  result.status = Status::ok;
  result.volume.emplace(std::move(volume));
  return result;
}

std::uint32_t Volume::fatEntry(std::uint32_t cluster) const { return fatCell(fat_, geometry_.isFat12(), cluster); }

bool Volume::inImage(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t size = extent_.length;
  return offset <= size && length <= size - offset;
}

bool Volume::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  return inImage(offset, out.size()) && source_->readAt(extent_.offset + offset, out);
}

std::uint64_t Volume::clusterOffset(std::uint32_t cluster) const {
  const Geometry& g = geometry_;
  return (std::uint64_t{g.firstDataSector()} + std::uint64_t{cluster - 2} * g.sectorsPerCluster) * g.bytesPerSector;
}

// The clusters of the chain from `first` up to its end mark, or only its
// first `needed` ones. A cluster number outside the data area (free,
// reserved, bad, or past the last cluster), one that starts past the end of
// the image, or one the chain has passed already (a loop) is damage: the
// walk never takes more steps, nor keeps more clusters, than the image
// holds clusters.
Status Volume::chain(std::uint32_t first, std::optional<std::uint64_t> needed,
                     std::vector<std::uint32_t>& clusters) const {
  clusters.clear();
  const std::uint32_t last = geometry_.clusterCount() + 1;
  const std::uint32_t endOfChain = geometry_.isFat12() ? 0xFF8 : 0xFFF8;
  std::vector<bool> visited(std::size_t{last} + 1);
  for (std::uint32_t cluster = first;;) {
    if (cluster < 2 || cluster > last || visited[cluster]) return Status::damaged;
    if (clusterOffset(cluster) >= extent_.length) return Status::damaged;
    visited[cluster] = true;
    clusters.push_back(cluster);
    if (needed && clusters.size() == *needed) return Status::ok;
    const std::uint32_t next = fatEntry(cluster);
    if (next >= endOfChain) return Status::ok;
    cluster = next;
  }
}

Status Volume::readDirectory(std::uint32_t firstCluster, bool root, std::vector<Listed>& entries,
                             std::optional<std::string>* rootLabel, const StoredName* only) {
  entries.clear();
  std::set<StoredName> seen;
  std::size_t looked = 0;
  // Takes the entries of one piece of the directory; false after the entry
  // that no entry follows, or the last one a directory can hold.
  const auto take = [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
      if (++looked > kMaxDirectoryEntries) return false;
      std::span<const std::uint8_t> raw = bytes.subspan(at, kEntryBytes);
      if (raw[0] == 0x00) return false;  // no entry follows
      if (raw[0] == 0xE5) continue;
      const std::uint8_t attributes = raw[11];
      if ((attributes & 0x3F) == attr::longName) continue;
      if (attributes & attr::volumeLabel) {
        if (rootLabel && !*rootLabel) *rootLabel = storedLabel(raw.first(11));
        continue;
      }
      const StoredName stored = storedNameOf(raw);
      if (isDotEntry(stored)) continue;
      // Lookups and the check for a second entry of one name fold a to z, as
      // the DOS layer folds the names it is given.
      StoredName key = stored;
      for (std::uint8_t& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
      // A name that does not lead back to its entry (a dot in it, an empty
      // name field) is one no DOS program can open; it is left out.
      if (storedNameFor(displayName(key)) != key) continue;
      // The first entry of a name is the one DOS finds.
      if (only ? key != *only : !seen.insert(key).second) continue;
      Entry entry;
      entry.name = displayName(stored);
      entry.attributes = attributes;
      entry.size = (attributes & attr::directory) ? 0 : le32(raw, 28);
      entry.time = le16(raw, 22);
      entry.date = le16(raw, 24);
      entry.firstCluster = le16(raw, 26);
      entries.push_back({key, std::move(entry), offset + at});
      if (only) return false;
    }
    return true;
  };

  return readDirectoryPieces(firstCluster, root, take);
}

Status Volume::readDirectoryPieces(std::uint32_t firstCluster, bool root, const DirectoryPiece& take) {
  const Geometry& g = geometry_;
  if (root) {
    // Inside the system area, which open() found whole in the image.
    std::vector<std::uint8_t> bytes(std::size_t{g.rootEntries} * kEntryBytes);
    const std::uint64_t at = std::uint64_t{g.rootDirSector()} * g.bytesPerSector;
    if (!read(at, bytes)) return Status::readError;
    take(at, bytes);
    return Status::ok;
  }
  std::vector<std::uint32_t> clusters;
  if (Status s = chain(firstCluster, std::nullopt, clusters); s != Status::ok) return s;
  for (std::uint32_t c : clusters)
    if (!inImage(clusterOffset(c), g.clusterBytes())) return Status::damaged;
  std::vector<std::uint8_t> bytes(g.clusterBytes());
  for (std::uint32_t c : clusters) {
    if (!read(clusterOffset(c), bytes)) return Status::readError;
    if (!take(clusterOffset(c), bytes)) break;
  }
  return Status::ok;
}

Status Volume::locate(DirPath directory, bool& root, std::uint32_t& firstCluster) {
  root = true;
  firstCluster = 0;
  std::vector<Listed> found;
  for (const std::string& folder : directory) {
    const std::optional<StoredName> wanted = storedNameFor(folder);
    if (!wanted) return Status::pathNotFound;
    if (Status s = readDirectory(firstCluster, root, found, nullptr, &*wanted); s != Status::ok) return s;
    if (found.empty()) return Status::pathNotFound;
    if (!found.front().entry.isDirectory()) return Status::notDirectory;
    root = false;
    firstCluster = found.front().entry.firstCluster;
  }
  return Status::ok;
}

Status Volume::list(DirPath directory, std::vector<Entry>& entries) {
  entries.clear();
  bool root;
  std::uint32_t cluster;
  if (Status s = locate(directory, root, cluster); s != Status::ok) return s;
  std::vector<Listed> listed;
  if (Status s = readDirectory(cluster, root, listed, nullptr); s != Status::ok) return s;
  entries.reserve(listed.size());
  for (Listed& l : listed) entries.push_back(std::move(l.entry));
  return Status::ok;
}

Status Volume::find(DirPath directory, std::string_view name, Entry& entry) {
  bool root;
  std::uint32_t cluster;
  if (Status s = locate(directory, root, cluster); s != Status::ok) return s;
  const std::optional<StoredName> wanted = storedNameFor(name);
  if (!wanted) return Status::notFound;
  std::vector<Listed> found;
  if (Status s = readDirectory(cluster, root, found, nullptr, &*wanted); s != Status::ok) return s;
  if (found.empty()) return Status::notFound;
  entry = found.front().entry;
  return Status::ok;
}

Status Volume::readFile(DirPath directory, std::string_view name, const ChunkSink& sink) {
  Entry entry;
  if (Status s = find(directory, name, entry); s != Status::ok) return s;
  return readFile(entry, sink);
}

Status Volume::readFile(const Entry& entry, const ChunkSink& sink) {
  if (entry.isDirectory()) return Status::isDirectory;
  if (entry.size == 0) return Status::ok;
  const Geometry& g = geometry_;
  const std::uint64_t clusterBytes = g.clusterBytes();
  const std::uint64_t needed = (std::uint64_t{entry.size} + clusterBytes - 1) / clusterBytes;
  if (needed > g.clusterCount()) return Status::damaged;
  std::vector<std::uint32_t> clusters;
  if (Status s = chain(entry.firstCluster, needed, clusters); s != Status::ok) return s;
  if (clusters.size() < needed) return Status::damaged;  // the chain ends before the size does

  // Every sector the file's bytes lie in must be inside the image.
  const std::uint64_t tail = entry.size - (needed - 1) * clusterBytes;
  const std::uint64_t tailSectors = (tail + g.bytesPerSector - 1) / g.bytesPerSector * g.bytesPerSector;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const bool lastOne = i + 1 == clusters.size();
    if (!inImage(clusterOffset(clusters[i]), lastOne ? tailSectors : clusterBytes)) return Status::damaged;
  }

  // Runs of consecutive clusters are read as one piece.
  std::vector<std::uint8_t> buffer;
  std::uint64_t left = entry.size;
  for (std::size_t i = 0; i < clusters.size();) {
    std::size_t j = i + 1;
    while (j < clusters.size() && clusters[j] == clusters[j - 1] + 1) ++j;
    const std::uint64_t length = std::min<std::uint64_t>(left, (j - i) * clusterBytes);
    if (Status s = readRun(clusterOffset(clusters[i]), length, buffer, sink); s != Status::ok) return s;
    left -= length;
    i = j;
  }
  return Status::ok;
}

Status Volume::readRun(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& buffer,
                       const ChunkSink& sink) {
  while (length > 0) {
    const std::uint64_t piece = std::min(length, kReadPiece);
    buffer.resize(piece);
    if (!read(offset, buffer)) return Status::readError;
    if (!sink(buffer)) return Status::stopped;
    offset += piece;
    length -= piece;
  }
  return Status::ok;
}

}  // namespace qv::fat
