#include "tools/distribution.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "console/shown_quote.h"
#include "dos/dos_name.h"
#include "host/host_handle.h"
#include "host/host_paths.h"
#include "tools/builder_host.h"
#include "tools/disk_images.h"
#include "tools/sfx_failure.h"
#include "tools/sfx_host.h"
#include "tools/sfx_marker.h"
#include "tools/zip_build.h"
#include "tools/zip_format.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace fs = std::filesystem;

const std::vector<std::string> kReadMeDocuments = {"QV_FILES.DOC", "QV_FEATU.DOC", "QV_READ.ME", "QV_INVOI",
                                                   "QV_LICEN.DOC"};
const std::vector<std::string> kArchiveNames = {"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"};

namespace {

// The layouts of one disk: the one folder and the CD image of it.
bool oneDisk(DiskLayout layout) { return layout == DiskLayout::Single || layout == DiskLayout::Iso; }

constexpr int kDiskOfArchive[] = {1, 2, 3, 3};
constexpr std::size_t kBlock = 256 * 1024;

// A file (or folder) that can be opened for reading; else why not.
std::optional<std::string> unreadable(const fs::path& path, bool folder) {
  HostHandle file(openSource(path, folder));
  if (!file.valid()) return lastReason();
  return std::nullopt;
}

const char* kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    default: return "not a plain file";
  }
}

// The entries of a folder by their upper-case names; clashes and names that
// are not DOS names are problems.
std::map<std::string, fs::path> listFolder(const fs::path& folder, bool checkNames, std::vector<std::string>& problems,
                                           std::map<std::string, int>* clashes = nullptr) {
  std::map<std::string, fs::path> byName;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    problems.push_back("cannot read the folder " + shown(folder) + ": " + ec.message());
    return byName;
  }
  std::map<std::string, int> counts;
  for (const auto& e : it) {
    std::string hostName = host::pathText(e.path().filename());
    std::string dosName = dosUpper(hostName);
    if (checkNames && !isValidDosName(dosName)) {
      problems.push_back("\"" + shown(hostName) + "\" in " + shown(folder) + " is not a valid DOS 8.3 name");
      continue;
    }
    // Checked before anything opens it: on Windows, such a name opens a
    // device.
    if (const char* why =
            checkNames ? refusedByHost(hostName.data(), static_cast<unsigned>(hostName.size())) : nullptr) {
      problems.push_back("\"" + shown(hostName) + "\" in " + shown(folder) + " cannot be packed: " + why);
      continue;
    }
    if (++counts[dosName] == 2) {
      problems.push_back("two files in " + shown(folder) + " have the DOS name " + shown(dosName));
    }
    byName.emplace(dosName, e.path());
  }
  if (clashes) *clashes = counts;
  return byName;
}

void collectInto(const fs::path& folder, const std::string& prefix, std::vector<Member>& out,
                 std::vector<std::string>& problems, std::vector<std::string>& warnings) {
  std::map<std::string, int> counts;
  auto byName = listFolder(folder, true, problems, &counts);
  for (const auto& [dosName, path] : byName) {
    if (counts[dosName] > 1) continue;
    std::string stored = prefix + dosName;
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    if (ec) {
      problems.push_back("cannot read " + shown(path) + ": " + ec.message());
    } else if (fs::is_symlink(st)) {
      std::string target = host::pathText(fs::read_symlink(path, ec));
      problems.push_back(shown(path) + " is a link (to " + shown(target) +
                         "), which is not packed: put the file itself there");
    } else if (fs::is_directory(st)) {
      if (auto why = unreadable(path, true)) {
        problems.push_back("cannot read the folder " + shown(path) + ": " + *why);
        continue;
      }
      out.push_back({stored + "/", path, true, false, 0});
      std::size_t before = out.size();
      collectInto(path, stored + "/", out, problems, warnings);
      if (out.size() == before && !fs::is_empty(path, ec)) continue;
      if (out.size() == before) warnings.push_back(shown(path) + " is an empty folder: it is packed as one");
    } else if (fs::is_regular_file(st)) {
      if (auto why = unreadable(path, false)) {
        problems.push_back("cannot read " + shown(path) + ": " + *why);
        continue;
      }
      bool exec = (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
      out.push_back({stored, path, false, exec, fs::file_size(path, ec)});
    } else {
      problems.push_back(shown(path) + " is " + kindOf(st.type()) + ", neither a plain file nor a folder");
    }
  }
}

// A folder beside the output that the build fills; removed unless it was
// put in the output's place.
class BuildFolder {
 public:
  explicit BuildFolder(const fs::path& output) {
    fs::path parent = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    path_ = makeTemporaryFolder(parent, ".qv-mkdist-");
    if (path_.empty()) throw DistributionError("cannot make a folder in " + shown(parent) + ": " + lastReason());
    // Nothing of a build ended from outside is left either.
    removeWhenEnded(path_);
  }
  ~BuildFolder() {
    keepWhenEnded();
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  BuildFolder(const BuildFolder&) = delete;
  BuildFolder& operator=(const BuildFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Creates `path` for writing, new.
NativeHandle createFile(const fs::path& path, bool executable) {
  NativeHandle file = createOutput(path, executable);
  if (file == kNoHandle) throw DistributionError("cannot write " + shown(path) + ": " + lastReason());
  return file;
}

NativeHandle openToRead(const fs::path& path) {
  NativeHandle file = openSource(path, false);
  if (file == kNoHandle) throw DistributionError("cannot read " + shown(path) + ": " + lastReason());
  return file;
}

// A file of the distribution as it is written, or only counted in a dry run.
class OutputFile {
 public:
  OutputFile(const fs::path& target, bool executable, bool dryRun)
      : target_(target), fd_(dryRun ? kNoHandle : createFile(target, executable)) {
    if (dryRun) {
      sink_ = std::make_unique<CountingOutput>();
    } else {
      sink_ = std::make_unique<FileOutput>(fd_.get(), shown(target));
    }
  }
  ZipOutput& sink() { return *sink_; }
  // Its size, once closed: a failed close is a failed write.
  std::uint64_t close() {
    if (fd_.valid() && !fd_.close()) throw DistributionError("cannot write " + shown(target_) + ": " + lastReason());
    return sink_->position();
  }

 private:
  fs::path target_;
  HostHandle fd_;
  std::unique_ptr<ZipOutput> sink_;
};

std::uint64_t copyDocument(const DocumentPlan& doc, const fs::path& folder, bool dryRun) {
  HostHandle in(openToRead(doc.source));
  OutputFile out(folder / doc.name, false, dryRun);
  ZipSource source = fileSource(in.get(), shown(doc.source));
  std::unique_ptr<char[]> block(new char[kBlock]);
  for (std::size_t n; (n = source(block.get(), kBlock)) > 0;) out.sink().write(block.get(), n);
  return out.close();
}

std::uint64_t packArchive(const ArchivePlan& archive, const std::vector<char>& stub, const fs::path& folder,
                          bool dryRun, const BuildProgress& progress) {
  OutputFile out(folder / archive.name, true, dryRun);
  out.sink().write(stub.data(), stub.size());
  ZipWriter zip(out.sink());
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (const Member& m : archive.members) {
    if (m.directory) {
      zip.add({m.name, zip::kUnixDirectory | 0755});
      continue;
    }
    HostHandle in(openToRead(m.source));
    ZipSource read = fileSource(in.get(), shown(m.source));
    zip.add({m.name, zip::kUnixFile | (m.executable ? 0755u : 0644u)}, [&](char* buffer, std::size_t capacity) {
      std::size_t n = read(buffer, capacity);
      bytes += n;
      if (progress.packing) progress.packing(archive, files, bytes);
      return n;
    });
    ++files;
  }
  zip.finish();
  return out.close();
}

// Moves what was built into the output: the whole folder when there is no
// output yet, else file by file over the files of the same names.
void publish(const fs::path& built, const fs::path& output, DiskLayout layout, const std::vector<BuiltDisk>& disks) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(output, ec))) {
    if (!renamePath(built, output)) throw DistributionError("cannot make " + shown(output) + ": " + lastReason());
    giveUsualMode(output);
    return;
  }
  for (const BuiltDisk& d : disks) {
    fs::path from = diskFolder(built, layout, d.number);
    fs::path to = diskFolder(output, layout, d.number);
    if (layout == DiskLayout::Images || layout == DiskLayout::Iso) {
      if (!renamePath(from, to)) throw DistributionError("cannot write " + shown(to) + ": " + lastReason());
      continue;
    }
    if (!makeNewFolder(to)) {
      std::string why = lastReason();
      if (!fs::is_directory(fs::symlink_status(to, ec))) {
        throw DistributionError("cannot make the folder " + shown(to) + ": " + why);
      }
    }
    for (const BuiltFile& f : d.files) {
      if (!renamePath(from / f.name, to / f.name)) {
        throw DistributionError("cannot write " + shown(to / f.name) + ": " + lastReason());
      }
    }
  }
}

}  // namespace

std::vector<std::string> overCapacity(const std::vector<BuiltDisk>& disks, const TreePlan& plan, DiskLayout layout,
                                      std::uint64_t capacity) {
  std::vector<std::string> problems;
  for (const BuiltDisk& d : disks) {
    std::uint64_t size = d.size();
    if (layout == DiskLayout::Images) {
      // A file takes whole clusters of its diskette.
      const std::optional<std::uint64_t> excess = imageExcess(d);
      if (!excess) continue;
      capacity = imageCapacity();
      size = capacity + *excess;
    }
    if (size <= capacity) continue;
    std::string folders;
    for (const ArchivePlan& a : plan.archives) {
      if (oneDisk(layout) || a.disk == d.number) folders += (folders.empty() ? "" : " or ") + a.folder;
    }
    std::string what = oneDisk(layout) ? "the distribution" : "disk " + std::to_string(d.number);
    problems.push_back(
        what + " needs " + std::to_string(size) + " bytes, " + std::to_string(size - capacity) +
        " more than its capacity of " + std::to_string(capacity) + " bytes: move files out of " + folders +
        (layout == DiskLayout::Images ? " (a 1.44 MB diskette image holds no more)" : ", or give a larger --capacity"));
  }
  return problems;
}

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

}  // namespace

std::string shown(const std::string& name) { return qv::shown(std::string_view(name)); }
std::string shown(const fs::path& path) { return qv::shown(path); }

std::uint64_t BuiltDisk::size() const {
  std::uint64_t total = 0;
  for (const auto& f : files) total += f.size;
  return total;
}

std::vector<Member> collectMembers(const fs::path& folder, std::vector<std::string>& problems,
                                   std::vector<std::string>& warnings) {
  std::vector<Member> members;
  collectInto(folder, "", members, problems, warnings);
  return members;
}

TreePlan checkTree(const fs::path& tree, DiskLayout layout) {
  TreePlan plan;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(tree, ec))) {
    plan.problems.push_back("the application tree " + shown(tree) + " is not a folder");
    return plan;
  }
  // Names at the top are looked up, not checked: what is not a document or
  // an archive's folder is left out.
  std::map<std::string, int> counts;
  auto top = listFolder(tree, false, plan.problems, &counts);
  std::map<std::string, bool> used;
  for (const std::string& doc : kReadMeDocuments) {
    used[doc] = true;
    auto found = top.find(doc);
    if (found == top.end()) {
      plan.problems.push_back("the read-me document " + doc + " is missing from " + shown(tree));
      continue;
    }
    if (counts[doc] > 1) continue;
    auto st = fs::symlink_status(found->second, ec);
    if (!fs::is_regular_file(st)) {
      plan.problems.push_back("the read-me document " + shown(found->second) + " is not a plain file");
    } else if (auto why = unreadable(found->second, false)) {
      plan.problems.push_back("cannot read " + shown(found->second) + ": " + *why);
    } else {
      plan.documents.push_back({doc, found->second});
    }
  }
  for (std::size_t i = 0; i < kArchiveNames.size(); ++i) {
    const std::string& archive = kArchiveNames[i];
    std::string folderName = archive.substr(0, archive.find('.'));
    used[folderName] = true;
    auto found = top.find(folderName);
    if (found == top.end()) {
      plan.problems.push_back("the folder " + folderName + " for " + archive + " is missing from " + shown(tree));
      continue;
    }
    if (counts[folderName] > 1) continue;
    if (!fs::is_directory(fs::symlink_status(found->second, ec))) {
      plan.problems.push_back(shown(found->second) + " for " + archive + " is not a folder");
      continue;
    }
    ArchivePlan a;
    a.name = archive;
    a.folder = host::pathText(found->second.filename());
    a.disk = oneDisk(layout) ? 1 : kDiskOfArchive[i];
    a.members = collectMembers(found->second, plan.problems, plan.warnings);
    for (const Member& m : a.members) {
      if (m.directory) continue;
      ++a.files;
      a.bytes += m.size;
    }
    if (a.files == 0) {
      plan.problems.push_back("the folder " + shown(found->second) + " for " + archive +
                              " holds no files: an archive must hold at least one");
    }
    plan.archives.push_back(std::move(a));
  }
  for (const auto& [name, path] : top) {
    if (!used.count(name)) {
      plan.warnings.push_back(shown(path) + " is left out: it is neither a read-me document nor an archive's folder");
    }
  }
  return plan;
}

std::vector<char> loadStub(const fs::path& path) {
  HostHandle in(openSource(path, false, true));
  if (!in.valid()) throw DistributionError("cannot read the stub " + shown(path) + ": " + lastReason());
  std::vector<char> stub;
  ZipSource source = fileSource(in.get(), "the stub " + shown(path));
  std::vector<char> block(kBlock);
  for (std::size_t n; (n = source(block.data(), block.size())) > 0;) {
    stub.insert(stub.end(), block.begin(), block.begin() + static_cast<long>(n));
    if (stub.size() > 64u << 20) break;
  }
  std::string marker = std::string(QV_SFX_MARKER_HEAD) + QV_SFX_MARKER_TAIL;
  if (std::search(stub.begin(), stub.end(), marker.begin(), marker.end()) == stub.end()) {
    throw DistributionError(shown(path) + " is not a qv-sfx stub");
  }
  std::uint64_t end = programEnd(reinterpret_cast<const unsigned char*>(stub.data()),
                                 static_cast<unsigned long>(std::min<std::size_t>(stub.size(), kProgramHeaderBytes)));
  if (end != stub.size()) {
    throw DistributionError(shown(path) + " is not a bare qv-sfx stub: something is appended to it");
  }
  return stub;
}

fs::path diskFolder(const fs::path& output, DiskLayout layout, int number) {
  if (layout == DiskLayout::Single) return output;
  if (layout == DiskLayout::Iso) return output / "QV.ISO";
  return output / ("DISK" + std::to_string(number) + (layout == DiskLayout::Images ? ".IMG" : ""));
}

std::vector<BuiltDisk> buildDistribution(const TreePlan& plan, const std::vector<char>& stub, DiskLayout layout,
                                         std::optional<std::uint64_t> capacity, const fs::path& output, bool dryRun,
                                         const BuildProgress& progress, const char* sourceDateEpoch) {
  // Images are built as disk folders first, then each folder is written as
  // its image and goes; the CD image likewise from the one folder.
  const bool images = layout == DiskLayout::Images;
  const bool cd = layout == DiskLayout::Iso;
  const DiskLayout staged = images ? DiskLayout::Disks : cd ? DiskLayout::Single : layout;
  fat::DosStamp stamp;
  if (images || cd) {
    std::vector<fs::path> sources;
    for (const DocumentPlan& doc : plan.documents) sources.push_back(doc.source);
    for (const ArchivePlan& a : plan.archives)
      for (const Member& m : a.members) sources.push_back(m.source);
    stamp = imageStamp(sourceDateEpoch, sources);
  }
  std::error_code ec;
  auto st = fs::symlink_status(output, ec);
  if (fs::exists(st) && !fs::is_directory(st)) {
    throw DistributionError(shown(output) + " is there and is not a folder");
  }
  std::unique_ptr<BuildFolder> folder;
  if (!dryRun) folder = std::make_unique<BuildFolder>(output);
  fs::path built = dryRun ? fs::path() : folder->path();
  std::vector<BuiltDisk> disks(staged == DiskLayout::Disks ? 3 : 1);
  for (std::size_t i = 0; i < disks.size(); ++i) {
    disks[i].number = static_cast<int>(i) + 1;
    fs::path f = diskFolder(built, staged, disks[i].number);
    if (!dryRun && staged == DiskLayout::Disks && !makeNewFolder(f)) {
      throw DistributionError("cannot make the folder " + shown(f) + ": " + lastReason());
    }
  }
  try {
    for (const DocumentPlan& doc : plan.documents) {
      disks[0].files.push_back({doc.name, copyDocument(doc, diskFolder(built, staged, 1), dryRun)});
    }
    for (const ArchivePlan& a : plan.archives) {
      BuiltFile file{a.name, packArchive(a, stub, diskFolder(built, staged, a.disk), dryRun, progress)};
      if (progress.packed) progress.packed(a, file);
      disks[a.disk - 1].files.push_back(file);
    }
  } catch (const ZipWriteError& e) {
    throw DistributionError(e.what());
  }
  if ((capacity || images) && !dryRun) {
    auto problems = overCapacity(disks, plan, layout, capacity.value_or(0));
    if (!problems.empty()) throw DistributionError(joinLines(problems));
  }
  if (images && !dryRun) {
    for (const BuiltDisk& d : disks) {
      writeDiskImage(d, diskFolder(built, staged, d.number), diskFolder(built, layout, d.number), stamp);
      fs::remove_all(diskFolder(built, staged, d.number), ec);
    }
  }
  if (cd && !dryRun) {
    writeCdImage(disks[0], built, diskFolder(built, layout, 1), stamp);
    for (const BuiltFile& f : disks[0].files) fs::remove(built / f.name, ec);
  }
  if (!dryRun) publish(built, output, layout, disks);
  return disks;
}

}  // namespace qv::tools
