// What the FAT room reads of a disk image, for the differential against
// mtools (fat_vs_mtools.py): the volume found (a bare volume or the first
// DOS partition), then every directory a few levels deep as one JSON line
// (its status and its entries), every file's bytes written to a file of its
// own in OUTPUT; at most 500 folders, after which a line {"stopped": 500}
// says that it stopped.
//
//   fat_dump IMAGE OUTPUT
//
// Names are written with every byte outside the printable ASCII range as
// \u00XX (the byte as a Latin-1 code point), so that the lines stay JSON.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disks/fat/fat_partition.h"
#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"

namespace {

constexpr std::size_t kMaxDepth = 8;
// A damaged tree can hold folders that hold themselves many times over:
// the dump stops after this many, and says so.
constexpr int kMaxDirectories = 500;

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string pathOf(const std::vector<std::string>& dirs) {
  std::string out = "[";
  for (std::size_t i = 0; i < dirs.size(); ++i) out += (i ? "," : "") + quoted(dirs[i]);
  return out + "]";
}

class Dump {
 public:
  Dump(qv::fat::Volume& volume, std::filesystem::path output) : volume_(volume), output_(std::move(output)) {}

  bool stopped() const { return directories_ >= kMaxDirectories; }

  void directory(std::vector<std::string>& dirs) {
    if (++directories_ > kMaxDirectories) return;
    std::vector<qv::fat::Entry> entries;
    const qv::fat::Status status = volume_.list(dirs, entries);
    std::string line =
        "{\"dir\":" + pathOf(dirs) + ",\"status\":" + quoted(std::string(statusText(status))) + ",\"entries\":[";
    std::vector<std::string> subdirectories;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const qv::fat::Entry& e = entries[i];
      line += (i ? "," : "") + std::string("{\"name\":") + quoted(e.name) +
              ",\"dir\":" + (e.isDirectory() ? "true" : "false") + ",\"size\":" + std::to_string(e.size) +
              ",\"attr\":" + std::to_string(e.attributes) + ",\"cluster\":" + std::to_string(e.firstCluster);
      if (e.isDirectory()) {
        subdirectories.push_back(e.name);
      } else {
        const qv::fat::Status read = file(e);
        line += ",\"read\":" + quoted(std::string(statusText(read))) + ",\"bytes\":" + std::to_string(files_);
      }
      line += "}";
    }
    std::printf("%s]}\n", line.c_str());
    if (dirs.size() >= kMaxDepth) return;
    for (const std::string& sub : subdirectories) {
      dirs.push_back(sub);
      directory(dirs);
      dirs.pop_back();
    }
  }

 private:
  qv::fat::Status file(const qv::fat::Entry& entry) {
    std::ofstream out(output_ / std::to_string(++files_), std::ios::binary | std::ios::trunc);
    return volume_.readFile(entry, [&](std::span<const std::uint8_t> chunk) {
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
      return static_cast<bool>(out);
    });
  }

  qv::fat::Volume& volume_;
  std::filesystem::path output_;
  int files_ = 0;
  int directories_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fat_dump IMAGE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::create_directories(argv[2]);
  qv::fat::MemorySource source(image);
  const qv::fat::ImageLayout layout = qv::fat::findVolume(source);
  if (layout.status != qv::fat::Status::ok) {
    std::printf("{\"open\":%s}\n", quoted(std::string(statusText(layout.status))).c_str());
    return 0;
  }
  qv::fat::Volume::Opened opened = qv::fat::Volume::open(source, layout.extent);
  if (opened.status != qv::fat::Status::ok) {
    std::printf("{\"open\":%s}\n", quoted(std::string(statusText(opened.status))).c_str());
    return 0;
  }
  // The geometry the volume was read with, for the differential's own walk
  // of a chain the two readers disagree on.
  const qv::fat::Geometry& g = opened.volume->geometry();
  std::printf(
      "{\"open\":\"ok\",\"offset\":%llu,\"bytesPerSector\":%u,\"sectorsPerCluster\":%u,\"reservedSectors\":%u,"
      "\"fatCount\":%u,\"sectorsPerFat\":%u,\"rootEntries\":%u,\"clusters\":%u,\"firstDataSector\":%u,"
      "\"fat12\":%s,\"parameterBlock\":%s}\n",
      static_cast<unsigned long long>(opened.volume->extent().offset), g.bytesPerSector, g.sectorsPerCluster,
      g.reservedSectors, g.fatCount, g.sectorsPerFat, g.rootEntries, g.clusterCount(), g.firstDataSector(),
      g.isFat12() ? "true" : "false", opened.volume->hasParameterBlock() ? "true" : "false");
  std::vector<std::string> root;
  Dump dump(*opened.volume, argv[2]);
  dump.directory(root);
  if (dump.stopped()) std::printf("{\"stopped\":%d}\n", kMaxDirectories);
  return 0;
}
