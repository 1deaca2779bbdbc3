// The walk that open() makes before a volume is written: every directory
// and every chain, each cluster claimed by one file or directory at most.
#include <set>
#include <string>
#include <vector>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_entries.h"
#include "disks/fat/fat_volume_writer.h"

namespace qv::fat {

namespace {

struct Pending {
  std::uint32_t firstCluster;
  std::string path;  // "\QV\DATA"; empty for the root
};

}  // namespace

// Walks the volume; sets `problem` and returns false at the first fault.
class VolumeCheck {
 public:
  explicit VolumeCheck(Volume& volume) : volume_(volume), used_(std::size_t{volume.geometry().clusterCount()} + 2) {}

  Refusal run(std::string& problem) {
    const Geometry& g = volume_.geometry();
    if (g.totalBytes() > volume_.extent().length) {
      problem = "its boot sector makes the volume " + std::to_string(g.totalBytes()) + " bytes long, but only " +
                std::to_string(volume_.extent().length) + " are there";
      return Refusal::truncated;
    }
    std::vector<Pending> directories{{0, ""}};
    while (!directories.empty()) {
      const Pending directory = std::move(directories.back());
      directories.pop_back();
      if (const Refusal r = walk(directory, directories, problem); r != Refusal::none) return r;
    }
    return Refusal::none;
  }

 private:
  Refusal walk(const Pending& directory, std::vector<Pending>& more, std::string& problem) {
    const bool root = directory.path.empty();
    std::vector<std::vector<std::uint8_t>> entries;
    const Status status = volume_.readDirectoryPieces(
        directory.firstCluster, root, [&](std::uint64_t, std::span<const std::uint8_t> bytes) {
          for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
            const auto raw = bytes.subspan(at, kEntryBytes);
            if (raw[0] == kEndOfDirectory) return false;
            if (raw[0] == kDeletedEntry || (raw[11] & 0x3F) == attr::longName || (raw[11] & attr::volumeLabel))
              continue;
            if (isDotEntry(storedNameOf(raw))) continue;
            entries.emplace_back(raw.begin(), raw.end());
          }
          return true;
        });
    if (status == Status::readError) {
      problem = "the image cannot be read";
      return Refusal::readError;
    }
    if (status != Status::ok) {
      problem = "the directory " + shown(directory.path) + " is broken";
      return Refusal::damaged;
    }
    // A second entry of one name is one DOS never finds: deleting the first
    // would bring it to light in the deleted file's place.
    std::set<StoredName> names;
    for (const auto& raw : entries) {
      StoredName key = storedNameOf(raw);
      for (std::uint8_t& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
      if (!names.insert(key).second) {
        problem = "the directory " + shown(directory.path) + " holds two entries named " + displayName(key);
        return Refusal::damaged;
      }
    }
    for (const auto& raw : entries) {
      const std::string path = directory.path + "\\" + displayName(storedNameOf(raw));
      const bool folder = (raw[11] & attr::directory) != 0;
      const std::uint32_t first = le16(raw, 26);
      const std::uint32_t size = le32(raw, 28);
      if (first == 0) {
        if (!folder && size == 0) continue;  // an empty file
        problem =
            folder ? "the directory " + path + " has no cluster" : "the file " + path + " has a size but no cluster";
        return Refusal::damaged;
      }
      std::vector<std::uint32_t> clusters;
      if (volume_.chain(first, std::nullopt, clusters) != Status::ok) {
        problem = "the cluster chain of " + path + " " + chainFault(first);
        return Refusal::damaged;
      }
      const std::uint64_t needed =
          (std::uint64_t{size} + volume_.geometry().clusterBytes() - 1) / volume_.geometry().clusterBytes();
      if (!folder && clusters.size() < needed) {
        problem = "the cluster chain of " + path + " is shorter than the file";
        return Refusal::damaged;
      }
      for (std::uint32_t c : clusters) {
        if (used_[c]) {
          problem = "the cluster chain of " + path + " runs into clusters of another file or directory";
          return Refusal::damaged;
        }
        used_[c] = true;
      }
      if (folder) more.push_back({first, path});
    }
    return Refusal::none;
  }

  static std::string shown(const std::string& path) { return path.empty() ? "\\" : path; }

  // What is wrong with a chain the reader found broken.
  std::string chainFault(std::uint32_t first) const {
    const Geometry& g = volume_.geometry();
    const std::uint32_t last = g.clusterCount() + 1;
    const std::uint32_t bad = g.isFat12() ? 0xFF7 : 0xFFF7;
    std::vector<bool> seen(std::size_t{last} + 1);
    for (std::uint32_t cluster = first;;) {
      if (cluster == 0) return "runs into a free cluster";
      if (cluster == 1) return "runs into a reserved cluster";
      if (cluster == bad) return "runs into a bad cluster";
      if (cluster > last) return "leads past the last cluster";
      if (volume_.clusterOffset(cluster) >= volume_.extent().length) return "leads past the end of the image";
      if (seen[cluster]) return "loops";
      seen[cluster] = true;
      const std::uint32_t next = volume_.fatEntry(cluster);
      if (next >= endOfChainLeast(g.isFat12())) return "is broken";
      cluster = next;
    }
  }

  Volume& volume_;
  std::vector<bool> used_;
};

VolumeWriter::Opened VolumeWriter::open(Volume& volume, DeferredStore& store) {
  Opened opened;
  VolumeCheck check(volume);
  opened.refusal = check.run(opened.problem);
  if (opened.refusal == Refusal::none) opened.writer.emplace(VolumeWriter(volume, store));
  return opened;
}

}  // namespace qv::fat
