// Where the bytes of a diskette image come from: an image held in memory, or
// (in the DOS layer) a host file read at offsets. The reader never asks for a
// byte outside [0, size()).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace qv::fat {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` with the bytes at `offset`; offset + out.size() <= size().
  // False when the bytes cannot be read (the host's read failed).
  virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// An image in memory; the bytes stay the caller's and must outlive it.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace qv::fat
