// Images for the FAT tests in memory and in files, on any platform: bytes
// that show a misplaced cluster, and sources that fail the test on a read
// outside the image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"

namespace qv::fat {

// Statuses by name in the tests' messages.
inline void PrintTo(Status status, std::ostream* out) { *out << statusText(status); }

}  // namespace qv::fat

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

// Bytes that differ from one position to the next, so a misplaced cluster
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

// Fails the test on a read outside [0, size), or outside the part given
// to allowOnly (a partition) from then on.
class ReadBounds {
 public:
  explicit ReadBounds(std::uint64_t size) : size_(size), to_(size) {}
  void allowOnly(std::uint64_t from, std::uint64_t length) {
    from_ = from;
    to_ = from + length;
  }
  void check(std::uint64_t offset, std::size_t length) {
    EXPECT_TRUE(offset <= size_ && length <= size_ - offset)
        << "read of " << length << " bytes at " << offset << " outside an image of " << size_;
    EXPECT_TRUE(offset >= from_ && offset + length <= to_)
        << "read of " << length << " bytes at " << offset << " outside the bytes " << from_ << " to " << to_;
    ++reads_;
  }
  int reads() const { return reads_; }

 private:
  std::uint64_t size_, from_ = 0, to_;
  int reads_ = 0;
};

// An image in memory whose reads are checked.
class CheckedSource final : public fat::ByteSource {
 public:
  explicit CheckedSource(std::span<const std::uint8_t> bytes) : inner_(bytes), bounds_(bytes.size()) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    bounds_.check(offset, out.size());
    return inner_.readAt(offset, out);
  }
  int reads() const { return bounds_.reads(); }
  void allowOnly(std::uint64_t from, std::uint64_t length) { bounds_.allowOnly(from, length); }

 private:
  fat::MemorySource inner_;
  ReadBounds bounds_;
};

// An image file (a hard disk of gigabytes, mostly sparse) whose reads are
// checked.
class CheckedFileSource final : public fat::ByteSource {
 public:
  explicit CheckedFileSource(const std::filesystem::path& path)
      : size_(std::filesystem::file_size(path)), in_(path, std::ios::binary), bounds_(size_) {}
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    bounds_.check(offset, out.size());
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(in_.gcount()) == out.size();
  }
  void allowOnly(std::uint64_t from, std::uint64_t length) { bounds_.allowOnly(from, length); }

 private:
  std::uint64_t size_;
  std::ifstream in_;
  ReadBounds bounds_;
};

}  // namespace qv::test
