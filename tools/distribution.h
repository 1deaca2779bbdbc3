// Building a distribution: the read-me documents and the four
// self-extracting archives, on three diskettes or together in one folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/zip_build.h"

namespace qv::tools {

// A refusal, with the message to show the user.
class DistributionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DiskLayout { Disks, Single };

// 3.5" high-density diskette: 2880 sectors of 512 bytes.
constexpr std::uint64_t kHighDensityCapacity = 1457664;

struct DistributionFile {
  std::string name;  // DOS name, e.g. "QUENVIS1.EXE"
  std::vector<char> bytes;
  bool executable = false;
};

struct Disk {
  int number = 1;  // 1 to 3; the single folder is disk 1
  std::vector<DistributionFile> files;
  std::uint64_t size() const;
};

// The five documents that lie on disk 1 beside the first archive.
extern const std::vector<std::string> kReadMeDocuments;
// The archives in the order of the disks: QUENVIS1 on disk 1, QUENVIS2 on
// disk 2, QUENVIS3 and MANUALS on disk 3. Each is packed from the folder of
// the tree with its name without extension.
extern const std::vector<std::string> kArchiveNames;

// Every file (and folder) below `folder`, in sorted order, with upper-case
// DOS names. Refuses a name that is not a valid 8.3 DOS name, two names that
// are the same in upper case, and anything but plain files and folders.
std::vector<ZipMember> collectMembers(const std::filesystem::path& folder);

// The stub followed by a ZIP of the members whose offsets count from the
// start of the whole file.
std::vector<char> makeSelfExtractor(const std::vector<char>& stub, const std::vector<ZipMember>& members);

// Reads the tree and packs the archives (one progress line each) into the
// disks of the layout.
std::vector<Disk> planDistribution(const std::filesystem::path& tree, const std::vector<char>& stub, DiskLayout layout,
                                   std::ostream& progress);

// Refuses a disk whose files add up to more than `capacity` bytes.
void checkCapacity(const std::vector<Disk>& disks, std::uint64_t capacity);

// Writes the disks: DISK1, DISK2 and DISK3 below `output`, or for the single
// layout `output` itself. Each file is written under a temporary name and
// renamed, replacing an older file of that name.
void writeDistribution(const std::vector<Disk>& disks, DiskLayout layout, const std::filesystem::path& output);

// The folder of a disk below `output` for the layout.
std::filesystem::path diskFolder(const std::filesystem::path& output, DiskLayout layout, int number);

}  // namespace qv::tools
