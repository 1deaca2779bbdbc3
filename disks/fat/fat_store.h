// Where the bytes of a volume that is written go: the image the reader
// reads, written at offsets inside it (it never grows), with a barrier
// that orders what was written before it ahead of what is written after
// it on the medium (the host's data sync of the image file).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "disks/fat/fat_source.h"

namespace qv::fat {

class ByteStore : public ByteSource {
 public:
  // Writes `bytes` at `offset`; offset + bytes.size() <= size(). False when
  // the host's write failed: what lies there is then the old bytes, the
  // new ones or some of each.
  virtual bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Everything written so far reaches the medium before anything written
  // after; false when the host could not make it so.
  virtual bool flush() = 0;
};

// An image in memory, written in place; the bytes stay the caller's and
// must outlive it.
class MemoryStore final : public ByteStore {
 public:
  explicit MemoryStore(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> in) override {
    if (offset > bytes_.size() || in.size() > bytes_.size() - offset) return false;
    if (!in.empty()) std::memcpy(bytes_.data() + offset, in.data(), in.size());
    return true;
  }
  bool flush() override { return true; }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace qv::fat
