#include "tools/distribution.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>

#include "services/dos_name.h"
#include "tools/zip_build.h"

namespace qv::tools {
namespace fs = std::filesystem;

const std::vector<std::string> kReadMeDocuments = {"QV_FILES.DOC", "QV_FEATU.DOC", "QV_READ.ME", "QV_INVOI",
                                                   "QV_LICEN.DOC"};
const std::vector<std::string> kArchiveNames = {"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"};

namespace {

std::vector<char> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DistributionError("cannot read " + path.string());
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw DistributionError("cannot read " + path.string());
  return bytes;
}

bool ownerExecutable(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// The entry of `dir` whose name is `dosName` in upper case; empty if none.
// Two such entries are refused: which one the directory lists first is
// chance, and the output must not depend on it.
fs::path findByDosName(const fs::path& dir, const std::string& dosName) {
  std::error_code ec;
  fs::path found;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (dosUpper(e.path().filename().string()) != dosName) continue;
    if (!found.empty()) {
      throw DistributionError("two files in " + dir.string() + " have the DOS name " + dosName);
    }
    found = e.path();
  }
  return found;
}

void collectInto(const fs::path& folder, const std::string& prefix, std::vector<ZipMember>& out) {
  std::map<std::string, fs::path> byName;  // sorted by stored name
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) throw DistributionError("cannot read the folder " + folder.string());
  for (const auto& e : it) {
    std::string hostName = e.path().filename().string();
    std::string dosName = dosUpper(hostName);
    if (!isValidDosName(dosName)) {
      throw DistributionError("\"" + hostName + "\" in " + folder.string() + " is not a valid DOS 8.3 name");
    }
    if (!byName.emplace(dosName, e.path()).second) {
      throw DistributionError("two files in " + folder.string() + " have the DOS name " + dosName);
    }
  }
  for (const auto& [dosName, path] : byName) {
    std::string stored = prefix + dosName;
    auto st = fs::symlink_status(path);
    if (fs::is_directory(st)) {
      ZipMember dir;
      dir.name = stored + "/";
      dir.directory = true;
      out.push_back(dir);
      collectInto(path, stored + "/", out);
    } else if (fs::is_regular_file(st)) {
      ZipMember file;
      file.name = stored;
      file.contents = readWhole(path);
      file.executable = ownerExecutable(path);
      out.push_back(std::move(file));
    } else {
      throw DistributionError(path.string() + " is neither a plain file nor a folder");
    }
  }
}

void writeFileAtomically(const fs::path& target, const DistributionFile& f) {
  fs::path temp = target;
  temp += ".qvmkdist-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw DistributionError("cannot write " + target.string());
    }
  }
  ::chmod(temp.c_str(), f.executable ? 0755 : 0644);
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw DistributionError("cannot write " + target.string());
  }
}

}  // namespace

std::uint64_t Disk::size() const {
  std::uint64_t total = 0;
  for (const auto& f : files) total += f.bytes.size();
  return total;
}

std::vector<ZipMember> collectMembers(const fs::path& folder) {
  std::vector<ZipMember> members;
  collectInto(folder, "", members);
  return members;
}

std::vector<char> makeSelfExtractor(const std::vector<char>& stub, const std::vector<ZipMember>& members) {
  std::vector<char> zip = buildZip(members);
  if (!relocateZip(zip, stub.size())) {
    throw DistributionError("the archive is too large for a plain ZIP");
  }
  std::vector<char> whole = stub;
  whole.insert(whole.end(), zip.begin(), zip.end());
  return whole;
}

std::vector<Disk> planDistribution(const fs::path& tree, const std::vector<char>& stub, DiskLayout layout,
                                   std::ostream& progress) {
  if (!fs::is_directory(tree)) {
    throw DistributionError("the application tree " + tree.string() + " is not a folder");
  }
  std::vector<Disk> disks(layout == DiskLayout::Disks ? 3 : 1);
  for (std::size_t i = 0; i < disks.size(); ++i) {
    disks[i].number = static_cast<int>(i) + 1;
  }
  for (const std::string& doc : kReadMeDocuments) {
    fs::path path = findByDosName(tree, doc);
    if (path.empty() || !fs::is_regular_file(path)) {
      throw DistributionError("the read-me document " + doc + " is missing from " + tree.string());
    }
    disks[0].files.push_back({doc, readWhole(path), false});
  }
  const int diskOfArchive[] = {1, 2, 3, 3};
  for (std::size_t i = 0; i < kArchiveNames.size(); ++i) {
    const std::string& archive = kArchiveNames[i];
    std::string folderName = archive.substr(0, archive.find('.'));
    fs::path folder = findByDosName(tree, folderName);
    if (folder.empty() || !fs::is_directory(folder)) {
      throw DistributionError("the folder " + folderName + " for " + archive + " is missing from " + tree.string());
    }
    std::vector<ZipMember> members = collectMembers(folder);
    std::size_t files = std::count_if(members.begin(), members.end(), [](const ZipMember& m) { return !m.directory; });
    DistributionFile file{archive, makeSelfExtractor(stub, members), true};
    int disk = layout == DiskLayout::Disks ? diskOfArchive[i] : 1;
    progress << "  " << archive << ": " << files << " file(s) packed, " << file.bytes.size() << " bytes, disk " << disk
             << std::endl;
    disks[disk - 1].files.push_back(std::move(file));
  }
  return disks;
}

void checkCapacity(const std::vector<Disk>& disks, std::uint64_t capacity) {
  for (const Disk& d : disks) {
    if (d.size() > capacity) {
      throw DistributionError("disk " + std::to_string(d.number) + " needs " + std::to_string(d.size()) +
                              " bytes, more than the capacity of " + std::to_string(capacity) + " bytes");
    }
  }
}

fs::path diskFolder(const fs::path& output, DiskLayout layout, int number) {
  if (layout == DiskLayout::Single) return output;
  return output / ("DISK" + std::to_string(number));
}

void writeDistribution(const std::vector<Disk>& disks, DiskLayout layout, const fs::path& output) {
  for (const Disk& d : disks) {
    fs::path folder = diskFolder(output, layout, d.number);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      throw DistributionError("cannot make the folder " + folder.string());
    }
    for (const DistributionFile& f : d.files) {
      writeFileAtomically(folder / f.name, f);
    }
  }
}

}  // namespace qv::tools
