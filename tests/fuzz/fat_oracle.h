// The fuzz targets' own reading of a FAT volume, the oracle the reader is
// held against: the FAT, the directories and every file's cluster chain are
// walked here from the volume's bytes by code of its own, so that a reader
// that lists nothing, reads nothing or gives wrong bytes differs from it.
// Only the geometry is taken from the reader, after checking it against the
// boot sector's fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "disks/fat/fat_geometry.h"
#include "disks/fat/fat_volume.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/allocation_limit.h"

namespace qv::fuzz {

class FatOracle {
 public:
  struct Listed {
    std::string name;  // as stored, blanks at the end of each field dropped
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;  // 0 for a directory
    std::uint16_t date = 0, time = 0;
    std::uint32_t firstCluster = 0;
    bool isDirectory() const { return (attributes & 0x10) != 0; }
    bool operator==(const Listed&) const = default;
  };

  FatOracle(std::span<const std::uint8_t> volume, const fat::Geometry& g)
      : bytes_(volume),
        g_(g),
        system_(g.reservedSectors + std::uint64_t{g.fatCount} * g.sectorsPerFat +
                (std::uint64_t{g.rootEntries} * 32 + g.bytesPerSector - 1) / g.bytesPerSector),
        clusters_(g.totalSectors > system_
                      ? static_cast<std::uint32_t>((g.totalSectors - system_) / g.sectorsPerCluster)
                      : 0) {}

  // The geometry the reader took is the boot sector's, field by field.
  void checkGeometry(bool hasParameterBlock) const {
    if (!hasParameterBlock) return;
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes_[at] | bytes_[at + 1] << 8); };
    const std::uint32_t total16 = u16(0x13);
    const std::uint32_t total = total16 ? total16 : u16(0x20) | u16(0x22) << 16;
    FUZZ_CHECK(g_.bytesPerSector == u16(0x0B) && g_.sectorsPerCluster == bytes_[0x0D] &&
                   g_.reservedSectors == u16(0x0E) && g_.fatCount == bytes_[0x10] && g_.rootEntries == u16(0x11) &&
                   g_.sectorsPerFat == u16(0x16) && g_.totalSectors == total,
               "the reader's geometry is not the boot sector's");
  }

  std::uint64_t clusterBytes() const { return std::uint64_t{g_.bytesPerSector} * g_.sectorsPerCluster; }
  std::uint32_t clusters() const { return clusters_; }
  bool fat12() const { return clusters() < 4085; }

  std::uint32_t freeClusters() const {
    std::uint32_t free = 0;
    for (std::uint32_t c = 2; c < clusters() + 2; ++c) free += next(c) == 0;
    return free;
  }

  // A directory's entries as DOS finds them (root: the fixed root
  // directory); none when it cannot be read whole.
  std::optional<std::vector<Listed>> directory(bool root, std::uint32_t firstCluster) const {
    std::vector<std::uint8_t> raw;
    if (root) {
      const std::uint64_t at = (g_.reservedSectors + std::uint64_t{g_.fatCount} * g_.sectorsPerFat) * g_.bytesPerSector;
      const std::uint64_t length = std::uint64_t{g_.rootEntries} * 32;
      FUZZ_CHECK(at + length <= bytes_.size(), "a volume opened without its root directory");
      raw.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at + length));
    } else {
      const std::optional<std::vector<std::uint32_t>> chain = walk(firstCluster, std::nullopt);
      if (!chain) return std::nullopt;
      for (std::uint32_t c : *chain)
        if (!holds(offsetOf(c), clusterBytes())) return std::nullopt;
      for (std::uint32_t c : *chain) {
        const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(offsetOf(c));
        raw.insert(raw.end(), from, from + static_cast<std::ptrdiff_t>(clusterBytes()));
        if (raw.size() >= 65536 * 32) break;
      }
    }
    std::vector<Listed> listed;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < 65536 && (i + 1) * 32 <= raw.size(); ++i) {
      const std::uint8_t* e = raw.data() + i * 32;
      if (e[0] == 0) break;
      if (e[0] == 0xE5 || (e[11] & 0x3F) == 0x0F || (e[11] & 0x08)) continue;
      std::string stored(reinterpret_cast<const char*>(e), 11);
      if (stored[0] == '\x05') stored[0] = '\xE5';
      // What no DOS program can open: a dot in the name (also "." and
      // ".."), an empty name field.
      if (stored.find('.') != std::string::npos || stored.substr(0, 8) == "        ") continue;
      std::string key = stored;
      for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!seen.insert(key).second) continue;
      Listed l;
      std::string base = stored.substr(0, 8), ext = stored.substr(8);
      base.erase(base.find_last_not_of(' ') + 1);
      ext.erase(ext.find_last_not_of(' ') == std::string::npos ? 0 : ext.find_last_not_of(' ') + 1);
      l.name = ext.empty() ? base : base + "." + ext;
      l.attributes = e[11];
      l.size = l.isDirectory() ? 0 : (e[28] | e[29] << 8 | e[30] << 16 | std::uint32_t{e[31]} << 24);
      l.time = static_cast<std::uint16_t>(e[22] | e[23] << 8);
      l.date = static_cast<std::uint16_t>(e[24] | e[25] << 8);
      l.firstCluster = static_cast<std::uint32_t>(e[26] | e[27] << 8);
      listed.push_back(l);
    }
    return listed;
  }

  // A file's bytes: its chain's first clusters, as many as its size needs,
  // each inside the volume (the last up to the sector its size ends in);
  // none when the chain cannot give them.
  std::optional<std::vector<std::uint8_t>> file(std::uint32_t firstCluster, std::uint32_t size) const {
    if (size == 0) return std::vector<std::uint8_t>{};
    const std::uint64_t needed = (size + clusterBytes() - 1) / clusterBytes();
    const std::optional<std::vector<std::uint32_t>> chain = walk(firstCluster, needed);
    if (!chain || chain->size() != needed) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint64_t left = size;
    for (std::uint32_t c : *chain) {
      const std::uint64_t take = std::min<std::uint64_t>(left, clusterBytes());
      const std::uint64_t sectors = (take + g_.bytesPerSector - 1) / g_.bytesPerSector * g_.bytesPerSector;
      if (!holds(offsetOf(c), left > clusterBytes() ? clusterBytes() : sectors)) return std::nullopt;
      const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(offsetOf(c));
      out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(take));
      left -= take;
    }
    return out;
  }

 private:
  std::uint32_t next(std::uint32_t cluster) const {
    const std::uint64_t fat = std::uint64_t{g_.reservedSectors} * g_.bytesPerSector;
    if (fat12()) {
      const std::uint64_t at = fat + cluster * 3ull / 2;
      const std::uint32_t pair = bytes_[at] | bytes_[at + 1] << 8;
      return cluster % 2 ? pair >> 4 : pair & 0xFFF;
    }
    const std::uint64_t at = fat + cluster * 2ull;
    return bytes_[at] | bytes_[at + 1] << 8;
  }

  std::uint64_t offsetOf(std::uint32_t cluster) const {
    return system_ * g_.bytesPerSector + (cluster - 2ull) * clusterBytes();
  }
  bool holds(std::uint64_t at, std::uint64_t length) const { return at + length <= bytes_.size(); }

  // The chain from `first` to its end mark (or its first `needed`
  // clusters); none when it leaves the data area or the volume's bytes, or
  // comes back on itself.
  std::optional<std::vector<std::uint32_t>> walk(std::uint32_t first, std::optional<std::uint64_t> needed) const {
    std::vector<std::uint32_t> chain;
    std::vector<char> seen(clusters() + 2ull, 0);
    const std::uint32_t end = fat12() ? 0xFF8 : 0xFFF8;
    for (std::uint32_t c = first;; c = next(c)) {
      if (c < 2 || c >= clusters() + 2ull || seen[c] || offsetOf(c) >= bytes_.size()) return std::nullopt;
      seen[c] = 1;
      chain.push_back(c);
      if ((needed && chain.size() == *needed) || next(c) >= end) return chain;
    }
  }

  std::span<const std::uint8_t> bytes_;
  fat::Geometry g_;
  std::uint64_t system_;  // sectors before the data area
  std::uint32_t clusters_;
};

// Runs `read` with every single allocation bounded by a few times the
// image's size (the reader's lists of entries may outgrow the directories
// they come from, a buffer sized from a field of the disk soon outgrows
// that); a larger one is a finding.
template <typename Read>
void withinMemoryOf(std::size_t imageBytes, Read read) {
  const test::AllocationLimit limit(8 * imageBytes + 256 * 1024);
  try {
    read();
  } catch (const std::bad_alloc&) {
    FUZZ_CHECK(false, "an allocation of %zu bytes for an image of %zu", limit.largest(), imageBytes);
  }
}

// How deep and how wide the reader is held against the oracle.
constexpr std::size_t kMaxDepth = 4;
constexpr std::size_t kMaxEntries = 64;  // looked at per directory

inline FatOracle::Listed listedOf(const qv::fat::Entry& e) {
  return {e.name, e.attributes, e.size, e.date, e.time, e.firstCluster};
}

inline void walkVolume(qv::fat::Volume& volume, const FatOracle& oracle, std::vector<std::string>& path, bool root,
                       std::uint32_t cluster) {
  const std::optional<std::vector<FatOracle::Listed>> expected = oracle.directory(root, cluster);
  std::vector<qv::fat::Entry> entries;
  const qv::fat::Status status = volume.list(path, entries);
  FUZZ_CHECK(expected.has_value() == (status == qv::fat::Status::ok), "a directory %zu deep lists as %s", path.size(),
             std::string(qv::fat::statusText(status)).c_str());
  if (!expected) return;
  std::vector<FatOracle::Listed> listed;
  for (const qv::fat::Entry& e : entries) listed.push_back(listedOf(e));
  FUZZ_CHECK(listed == *expected, "a directory %zu deep lists %zu entries where the oracle finds %zu", path.size(),
             listed.size(), expected->size());
  std::size_t looked = 0;
  for (const qv::fat::Entry& entry : entries) {
    if (++looked > kMaxEntries) break;
    qv::fat::Entry found;
    qv::fat::Status s = volume.find(path, entry.name, found);
    FUZZ_CHECK(s == qv::fat::Status::ok && found.firstCluster == entry.firstCluster, "%s is listed but not found: %s",
               entry.name.c_str(), std::string(qv::fat::statusText(s)).c_str());
    if (entry.isDirectory()) {
      if (path.size() < kMaxDepth) {
        path.push_back(entry.name);
        walkVolume(volume, oracle, path, false, entry.firstCluster);
        path.pop_back();
      }
      continue;
    }
    std::vector<std::uint8_t> bytes;
    s = volume.readFile(entry, [&](std::span<const std::uint8_t> chunk) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
      return true;
    });
    const std::optional<std::vector<std::uint8_t>> chain = oracle.file(entry.firstCluster, entry.size);
    FUZZ_CHECK(chain.has_value() == (s == qv::fat::Status::ok), "%s reads as %s where its chain is %s",
               entry.name.c_str(), std::string(qv::fat::statusText(s)).c_str(), chain ? "whole" : "broken");
    if (chain) {
      FUZZ_CHECK(bytes == *chain, "%s: the bytes read are not those of its chain", entry.name.c_str());
    } else {
      FUZZ_CHECK(bytes.empty(), "%s: %zu bytes given before the read failed", entry.name.c_str(), bytes.size());
    }
  }
}

// Holds an opened volume, whose bytes are `bytes`, against the oracle: its
// geometry, FAT type and free space, then every directory and file a few
// levels deep.
inline void checkVolume(fat::Volume& volume, std::span<const std::uint8_t> bytes) {
  const FatOracle oracle(bytes, volume.geometry());
  oracle.checkGeometry(volume.hasParameterBlock());
  FUZZ_CHECK(volume.isFat12() == oracle.fat12(), "the FAT's type is not the one its cluster count gives");
  FUZZ_CHECK(volume.freeBytes() == std::uint64_t{oracle.freeClusters()} * oracle.clusterBytes(),
             "free space is not the FAT's free clusters");
  (void)volume.label();
  std::vector<std::string> path;
  walkVolume(volume, oracle, path, true, 0);
}

}  // namespace qv::fuzz
