// Building a distribution: the read-me documents and the four
// self-extracting archives, on three diskettes (folders or 1.44 MB diskette
// images) or together in one folder.
// The tree is checked whole first; the archives are then written as they
// are packed, into a folder beside the output that takes the output's place
// only when everything is built.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::tools {

// A refusal, with the message to show the user (one problem a line).
class DistributionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Three diskette folders DISK1 ..., one folder, three diskette images
// DISK1.IMG ..., or one CD image QV.ISO holding what the one folder holds.
enum class DiskLayout { Disks, Single, Images, Iso };

// 3.5" high-density diskette: 2880 sectors of 512 bytes.
constexpr std::uint64_t kHighDensityCapacity = 1457664;

// The five documents that lie on disk 1 beside the first archive.
extern const std::vector<std::string> kReadMeDocuments;
// The archives in the order of the disks: QUENVIS1 on disk 1, QUENVIS2 on
// disk 2, QUENVIS3 and MANUALS on disk 3. Each is packed from the folder of
// the tree with its name without extension.
extern const std::vector<std::string> kArchiveNames;

// A file or folder to pack, by its name in the archive.
struct Member {
  std::string name;  // upper case, "SUB/" for a folder
  std::filesystem::path source;
  bool directory = false;
  bool executable = false;
  std::uint64_t size = 0;
};

struct ArchivePlan {
  std::string name;    // "QUENVIS1.EXE"
  std::string folder;  // its folder in the tree, as spelled there
  int disk = 1;
  std::vector<Member> members;  // sorted by name
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;  // before packing
};

struct DocumentPlan {
  std::string name;  // its DOS name
  std::filesystem::path source;
};

// What the tree holds and what is wrong with it.
struct TreePlan {
  std::vector<DocumentPlan> documents;
  std::vector<ArchivePlan> archives;
  std::vector<std::string> problems;  // each refuses the tree
  std::vector<std::string> warnings;  // items left out, empty folders
};

// Reads the whole tree and notes every problem: names that are not valid
// 8.3 names or that clash in upper case, missing documents and folders,
// empty archive folders, links, FIFOs and devices, unreadable files.
TreePlan checkTree(const std::filesystem::path& tree, DiskLayout layout);

// Every file (and folder) below `folder`, sorted, with upper-case DOS names;
// problems are added to `problems`.
std::vector<Member> collectMembers(const std::filesystem::path& folder, std::vector<std::string>& problems,
                                   std::vector<std::string>& warnings);

// Reads the stub and refuses a file that is not a bare qv-sfx stub.
std::vector<char> loadStub(const std::filesystem::path& path);

struct BuiltFile {
  std::string name;
  std::uint64_t size = 0;
};
struct BuiltDisk {
  int number = 1;
  std::vector<BuiltFile> files;
  std::uint64_t size() const;
};

// Told of the packing as it goes.
struct BuildProgress {
  std::function<void(const ArchivePlan&, std::uint64_t files, std::uint64_t bytes)> packing;
  std::function<void(const ArchivePlan&, const BuiltFile&)> packed;
};

// Builds the distribution of `plan` (which must have no problems) into
// `output`, or with `dryRun` only works out its disks. A disk over
// `capacity` (of an image: whose files need more whole clusters than a
// 1.44 MB diskette holds), or a failed write, refuses the whole build and
// leaves no trace of it. The images' entries carry the date
// `sourceDateEpoch` names (SOURCE_DATE_EPOCH), else the tree's newest.
std::vector<BuiltDisk> buildDistribution(const TreePlan& plan, const std::vector<char>& stub, DiskLayout layout,
                                         std::optional<std::uint64_t> capacity, const std::filesystem::path& output,
                                         bool dryRun, const BuildProgress& progress,
                                         const char* sourceDateEpoch = nullptr);

// One line for each disk over `capacity` (an image: over its diskette):
// its size, by how much, and which folders of the tree to move files out of.
std::vector<std::string> overCapacity(const std::vector<BuiltDisk>& disks, const TreePlan& plan, DiskLayout layout,
                                      std::uint64_t capacity);

// The folder of a disk below `output` for the layout (its image file for
// the images and the CD layout).
std::filesystem::path diskFolder(const std::filesystem::path& output, DiskLayout layout, int number);

// A host name as it may be shown (console/shown_quote.h): control
// characters escaped, a long one cut short.
std::string shown(const std::string& name);
std::string shown(const std::filesystem::path& path);

}  // namespace qv::tools
