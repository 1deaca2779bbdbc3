// A disk held in memory, for the tests of what lies above the disks (the
// machine, the interpreter, the disk services): directories and files by
// their DOS names, writes kept in memory, and faults put where a test wants
// them, which no real medium gives on demand. The disks of real media are
// tested on real folders and images.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dos/disk.h"

namespace qv::test {

class MemoryDisk final : public Disk {
 public:
  MemoryDisk();

  // A file (its directories made on the way) and a directory, by their DOS
  // paths from the root: "SUB\\FILE.TXT".
  MemoryDisk& file(const std::string& path, const std::string& bytes);
  MemoryDisk& folder(const std::string& path);
  // Reading the file fails; opening the directory fails; writing the file
  // `path` (a copy into it) fails.
  MemoryDisk& failRead(const std::string& path, DosFault fault);
  MemoryDisk& failDirectory(const std::string& path, DosFault fault);
  MemoryDisk& failWrite(const std::string& path, DosFault fault);
  // Every write fails with `fault` (None: the disk takes writes).
  MemoryDisk& refuseWrites(DosFault fault);
  MemoryDisk& setReady(bool ready);

  // The bytes of a file; nullopt when there is none.
  std::optional<std::string> bytes(const std::string& path) const;

  bool ready() override;
  std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>& dirs, DosFault& fault) override;
  std::optional<std::uint64_t> freeBytes() override;
  DosFault writeFault() const override;

  struct State;

 private:
  std::shared_ptr<State> state_;  // shared by the copies the opener hands out
};

// Hands out the memory disk named by a source path, sharing its contents:
// what a run writes is seen through the test's own MemoryDisk.
class MemoryDisks final : public DiskOpener {
 public:
  MemoryDisk& add(const std::filesystem::path& source);
  std::unique_ptr<Disk> open(const std::filesystem::path& source) const override;
  ImageIdentity identify(const std::filesystem::path& image) const override;

 private:
  std::map<std::filesystem::path, MemoryDisk> disks_;
};

}  // namespace qv::test
