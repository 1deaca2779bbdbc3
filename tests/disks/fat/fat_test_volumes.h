// Volumes to write in the writer's tests: a FAT16 volume formatted in
// memory as a formatter lays one out, and stores that stop, or lose what
// was not flushed, at a chosen moment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_store.h"
#include "tests/disks/fat/fat_test_bytes.h"

namespace qv::test {

struct Format {
  std::uint32_t sectors = 8192;  // 4 MiB
  std::uint8_t sectorsPerCluster = 2;
  std::uint16_t rootEntries = 64;
  std::uint16_t sectorsPerFat = 0;  // 0: as many as the clusters need
  bool fat12 = false;
};

// A blank volume: boot sector with its parameter block, two FATs, the root
// directory, and a data area that holds what deleted files left (a
// pattern), as a used disk's free clusters do.
inline Bytes formatted(const Format& f) {
  Bytes v = patterned(std::size_t{f.sectors} * 512, 31);
  std::uint16_t fatSectors = f.sectorsPerFat;
  if (fatSectors == 0) {
    const std::uint32_t clusters = f.sectors / f.sectorsPerCluster + 2;
    fatSectors = static_cast<std::uint16_t>((f.fat12 ? (clusters * 3 + 1) / 2 : clusters * 2) / 512 + 1);
  }
  const std::size_t systemBytes = (1 + 2 * std::size_t{fatSectors} + f.rootEntries * 32u / 512) * 512;
  std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(systemBytes), 0);
  v[0] = 0xEB, v[1] = 0x3C, v[2] = 0x90;
  std::memcpy(&v[3], "QVTEST  ", 8);
  fat::put16(v, 0x0B, 512);
  v[0x0D] = f.sectorsPerCluster;
  fat::put16(v, 0x0E, 1);
  v[0x10] = 2;
  fat::put16(v, 0x11, f.rootEntries);
  if (f.sectors < 65536)
    fat::put16(v, 0x13, static_cast<std::uint16_t>(f.sectors));
  else
    fat::put32(v, 0x20, f.sectors);
  v[0x15] = 0xF8;
  fat::put16(v, 0x16, fatSectors);
  fat::put16(v, 0x18, 63);
  fat::put16(v, 0x1A, 16);
  v[0x26] = 0x29;
  fat::put32(v, 0x27, 0x12345678);
  std::memcpy(&v[0x2B], "NO NAME    ", 11);
  std::memcpy(&v[0x36], f.fat12 ? "FAT12   " : "FAT16   ", 8);
  v[510] = 0x55, v[511] = 0xAA;
  for (int copy = 0; copy < 2; ++copy) {
    std::uint8_t* fat = &v[(1 + std::size_t(copy) * fatSectors) * 512];
    fat[0] = 0xF8, fat[1] = 0xFF, fat[2] = 0xFF;
    if (!f.fat12) fat[3] = 0xFF;
  }
  return v;
}

// A disk of `before` sectors (its partition table in the first one, one
// FAT16 partition of type `type`), the volume, and `after` sectors more;
// the sectors outside the volume hold a pattern, to show they are never
// written.
inline Bytes partitioned(const Bytes& volume, std::uint32_t before, std::uint32_t after, std::uint8_t type = 0x06) {
  Bytes disk = patterned((before + after) * std::size_t{512} + volume.size(), 77);
  std::fill(disk.begin() + 0x1BE, disk.begin() + 0x1FE, 0);
  disk[0x1BE] = 0x80;
  disk[0x1BE + 4] = type;
  fat::put32(disk, 0x1BE + 8, before);
  fat::put32(disk, 0x1BE + 12, static_cast<std::uint32_t>(volume.size() / 512));
  disk[510] = 0x55, disk[511] = 0xAA;
  std::copy(volume.begin(), volume.end(), disk.begin() + before * std::ptrdiff_t{512});
  return disk;
}

// A store that takes its first `limit` writes and fails every one after,
// as if the program had been killed there; flushes fail after that too.
class StoppingStore final : public fat::ByteStore {
 public:
  StoppingStore(Bytes& bytes, std::size_t limit) : memory_(bytes), limit_(limit) {}
  std::uint64_t size() const override { return memory_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return memory_.readAt(offset, out); }
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> in) override {
    if (writes_ >= limit_) return false;
    ++writes_;
    return memory_.writeAt(offset, in);
  }
  bool flush() override { return writes_ < limit_; }
  std::size_t writes() const { return writes_; }

 private:
  fat::MemoryStore memory_;
  std::size_t limit_;
  std::size_t writes_ = 0;
};

// A store that keeps every write with the flushes between them, to give
// the bytes a power cut could leave: everything before some flush, and of
// the writes after it any subset.
class JournalStore final : public fat::ByteStore {
 public:
  explicit JournalStore(Bytes& bytes) : memory_(bytes) {}
  std::uint64_t size() const override { return memory_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return memory_.readAt(offset, out); }
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> in) override {
    epochs_.back().push_back({offset, Bytes(in.begin(), in.end())});
    return memory_.writeAt(offset, in);
  }
  bool flush() override {
    epochs_.emplace_back();
    return true;
  }
  // Flushed epochs (and the one not flushed yet).
  std::size_t epochs() const { return epochs_.size(); }
  // `before` with the writes of every epoch before `epoch` and, of that
  // one, those that the random generator keeps.
  Bytes cut(const Bytes& before, std::size_t epoch, std::mt19937& random) const {
    Bytes bytes = before;
    for (std::size_t e = 0; e <= epoch && e < epochs_.size(); ++e)
      for (const auto& w : epochs_[e])
        if (e < epoch || random() % 2)
          std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(w.offset));
    return bytes;
  }
  // Fails the test unless every write lay in [from, to).
  void expectWritesWithin(std::uint64_t from, std::uint64_t to) const {
    for (const auto& epoch : epochs_)
      for (const auto& w : epoch)
        EXPECT_TRUE(w.offset >= from && w.offset + w.bytes.size() <= to)
            << "a write of " << w.bytes.size() << " bytes at " << w.offset << " outside " << from << " to " << to;
  }

 private:
  struct Write {
    std::uint64_t offset;
    Bytes bytes;
  };
  fat::MemoryStore memory_;
  std::vector<std::vector<Write>> epochs_{1};
};

}  // namespace qv::test
