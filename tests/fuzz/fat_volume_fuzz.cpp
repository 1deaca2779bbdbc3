// The FAT reader on arbitrary disk images: the volume is opened, and every
// directory it leads to is listed and every file read, a few levels deep.
// A file read whole gives exactly its size in bytes, and looking a listed
// DOS name up finds an entry of that name (a to z in upper case, as DOS
// looks names up) or none (as on DOS, a name stored in lower case is listed
// but found by no name).
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/fat/fat_source.h"
#include "services/fat/fat_volume.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kMaxDepth = 4;
constexpr std::size_t kMaxEntries = 64;  // looked at per directory

std::string upper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// NAME or NAME.EXT of the bytes DOS allows (either case): a name the disk
// may hold otherwise, a dot inside the stored name for one, reads as
// another name or as none, as on DOS.
bool isDosName(const std::string& name) {
  const auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
  };
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3 || (dot != std::string::npos && extension.empty()))
    return false;
  return std::all_of(base.begin(), base.end(), allowed) && std::all_of(extension.begin(), extension.end(), allowed);
}

void walk(qv::fat::Volume& volume, std::vector<std::string>& path) {
  std::vector<qv::fat::Entry> entries;
  if (volume.list(path, entries) != qv::fat::Status::ok) return;
  std::size_t looked = 0;
  for (const qv::fat::Entry& entry : entries) {
    if (++looked > kMaxEntries) break;
    qv::fat::Entry found;
    qv::fat::Status status = isDosName(entry.name) ? volume.find(path, entry.name, found) : qv::fat::Status::notFound;
    FUZZ_CHECK(status == qv::fat::Status::ok || status == qv::fat::Status::notFound, "%s: looked up: %s",
               entry.name.c_str(), std::string(qv::fat::statusText(status)).c_str());
    if (status == qv::fat::Status::ok) {
      FUZZ_CHECK(upper(found.name) == upper(entry.name), "%s is found as %s", entry.name.c_str(), found.name.c_str());
    }
    if (entry.isDirectory()) {
      if (path.size() < kMaxDepth) {
        path.push_back(entry.name);
        walk(volume, path);
        path.pop_back();
      }
      continue;
    }
    std::uint64_t bytes = 0;
    status = volume.readFile(entry, [&](std::span<const std::uint8_t> chunk) {
      bytes += chunk.size();
      return true;
    });
    if (status == qv::fat::Status::ok) {
      FUZZ_CHECK(bytes == entry.size, "%s: %llu bytes read of %u", entry.name.c_str(),
                 static_cast<unsigned long long>(bytes), entry.size);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fat::MemorySource source(std::span<const std::uint8_t>(data, size));
  qv::fat::Volume::Opened opened = qv::fat::Volume::open(source);
  if (opened.status != qv::fat::Status::ok) return 0;
  FUZZ_CHECK(opened.volume.has_value(), "opened without a volume");
  qv::fat::Volume& volume = *opened.volume;
  FUZZ_CHECK(volume.freeBytes() <= volume.totalDataBytes(), "more free bytes than the volume holds");
  (void)volume.label();
  std::vector<std::string> path;
  walk(volume, path);
  return 0;
}
