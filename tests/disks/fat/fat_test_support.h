// Images for the FAT tests: made by mtools (the oracle) or patched in
// memory, and the mtools programs run over them.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disks/fat/fat_source.h"

namespace qv::test {

using Bytes = std::vector<std::uint8_t>;

inline std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a command line of the test's own making (quoted paths) through the
// shell, standard error joined to the output.
inline CommandResult run(const std::string& command) {
  CommandResult result;
  const std::string full = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null LC_ALL=C " + command + " 2>&1";
  FILE* pipe = ::popen(full.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs an mtools command, failing the test when it fails.
inline std::string mtools(const std::string& command) {
  const CommandResult r = run(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
  return r.output;
}

inline bool haveProgram(const std::string& name) { return run("command -v " + name + " >/dev/null").status == 0; }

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
