// Bytes of disk images for the tests of the image readers, on every
// platform: files read and written whole, patterned contents that show a
// misplaced block, and an image in memory that fails the test on any read
// outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "services/fat/fat_source.h"

namespace qv::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that differ from one position to the next, so a misplaced block
// shows.
inline Bytes patterned(std::size_t size, unsigned seed) {
  Bytes b(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : b) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

// An image in memory that fails the test on any read outside it.
class CheckedSource final : public fat::ByteSource {
 public:
  explicit CheckedSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), inner_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    EXPECT_TRUE(offset <= bytes_.size() && out.size() <= bytes_.size() - offset)
        << "read of " << out.size() << " bytes at " << offset << " outside an image of " << bytes_.size();
    ++reads_;
    return inner_.readAt(offset, out);
  }
  int reads() const { return reads_; }

 private:
  std::span<const std::uint8_t> bytes_;
  fat::MemorySource inner_;
  int reads_ = 0;
};

}  // namespace qv::test
