// Listing and copying from each kind of image disk against the same files
// in a folder: the presence probe, the listing of the whole disk, COPY of a
// 1 MiB archive and of every file. A diskette image, a hard-disk image
// whose partition table leads to the same volume, and a CD image of the
// same files; every disk is read through the same DOS layer, taking turns,
// best of several rounds. Prints; asserts nothing.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_output.h"
#include "console/simulated_console.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/host_disks.h"
#include "disks/iso/iso_image_writer.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSmallFiles = 150;
constexpr std::size_t kArchiveBytes = 1 << 20;

std::vector<std::uint8_t> bytesOf(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return bytes;
}

// The files, in a folder and on the images: one archive and small
// documents.
void makeDisks(const fs::path& folder, const fs::path& image, const fs::path& hardDisk, const fs::path& cd) {
  fs::create_directories(folder);
  qv::fat::ImageSpec spec;
  qv::iso::ImageSpec cdSpec;
  auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    cdSpec.files.push_back(qv::iso::imageFileOf({}, name, bytes));
    spec.files.push_back(qv::fat::imageFileOf({}, name, std::move(bytes)));
  };
  add("QUENVIS1.EXE", bytesOf(kArchiveBytes, 1));
  for (int i = 0; i < kSmallFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DOC%05d.TXT", i);
    add(name, bytesOf(1000 + static_cast<std::size_t>(i) * 10, static_cast<unsigned>(i) + 2));
  }
  const qv::fat::BuiltImage built = qv::fat::buildImage(spec);
  if (built.plan.error != qv::fat::BuildError::none) {
    std::fprintf(stderr, "image_disk: the image cannot be built\n");
    std::exit(1);
  }
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(built.bytes.data()), static_cast<std::streamsize>(built.bytes.size()));
  // The hard disk: a partition table, and the same volume as its FAT12
  // partition (type 01) from sector 2048.
  std::vector<std::uint8_t> disk(2048 * 512, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) disk[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  disk[0x1BE + 4] = 0x01;
  put32(0x1BE + 8, 2048);
  put32(0x1BE + 12, static_cast<std::uint32_t>(built.bytes.size() / 512));
  disk[510] = 0x55;
  disk[511] = 0xAA;
  disk.insert(disk.end(), built.bytes.begin(), built.bytes.end());
  std::ofstream(hardDisk, std::ios::binary)
      .write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
  const qv::iso::BuiltImage disc = qv::iso::buildImage(cdSpec);
  if (disc.plan.error != qv::iso::BuildError::none) {
    std::fprintf(stderr, "image_disk: the CD image cannot be built\n");
    std::exit(1);
  }
  std::ofstream(cd, std::ios::binary)
      .write(reinterpret_cast<const char*>(disc.bytes.data()), static_cast<std::streamsize>(disc.bytes.size()));
}

double seconds(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const BenchOutput out(
      "image_disk",
      "listing and COPY from a 1.44 MB diskette image, a hard-disk image and a CD image against the same "
      "files in a folder, best of 15");
  std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  makeDisks(root / "folder", root / "disk.img", root / "hdd.img", root / "cd.iso");
  fs::create_directories(root / "c");

  std::string error;
  // The disks side by side, C: where the copies go.
  struct Kind {
    const char* name;
    const char* ratio;  // the name of its ratio to the folder's figure
    char drive;
  };
  const std::vector<Kind> kinds = {
      {"folder", "", 'B'}, {"image", "", 'A'}, {"hard_disk", "_hdd", 'D'}, {"cd_image", "_cd", 'E'}};
  auto machine = qv::DosMachine::create({{{'A', {root / "disk.img"}, true},
                                          {'B', {root / "folder"}, true},
                                          {'C', {root / "c"}, false},
                                          {'D', {root / "hdd.img"}, false},
                                          {'E', {root / "cd.iso"}, true}},
                                         root / "c"},
                                        qv::hostDisks(), error);
  if (!machine) {
    std::fprintf(stderr, "image_disk: %s\n", error.c_str());
    return 1;
  }
  qv::SimulatedConsole console;
  console.setTextMode();
  qv::DosDiskServices services(*machine, console);

  struct Task {
    const char* name;
    std::function<void(char)> run;
    std::vector<double> best;  // one per kind
  };
  std::vector<Task> tasks = {
      {"probe", [&](char d) { (void)services.listFiles(std::string(1, d) + ":QUENVIS1.EXE"); }, {}},
      {"list", [&](char d) { (void)services.listFiles(std::string(1, d) + ":*.*"); }, {}},
      {"copy_archive", [&](char d) { services.runCommand(std::string("COPY ") + d + ":QUENVIS1.EXE C:\\"); }, {}},
      {"copy_all", [&](char d) { services.runCommand(std::string("COPY ") + d + ":*.* C:\\"); }, {}},
  };
  for (Task& task : tasks) task.best.assign(kinds.size(), 1e9);
  for (int round = 0; round < 15; ++round) {
    for (Task& task : tasks) {
      for (std::size_t turn = 0; turn < kinds.size(); ++turn) {
        const std::size_t side = (static_cast<std::size_t>(round) + turn) % kinds.size();  // each goes first in turn
        console.clearScreen();
        console.moveCursor(1, 1);
        task.best[side] = std::min(task.best[side], seconds([&] { task.run(kinds[side].drive); }));
        for (const auto& e : fs::directory_iterator(root / "c")) fs::remove(e.path());
      }
    }
  }
  fs::remove_all(root);

  for (const Task& task : tasks) {
    for (std::size_t k = 0; k < kinds.size(); ++k)
      out.figure((std::string(task.name) + "_" + kinds[k].name).c_str(), task.best[k] * 1e3, "ms", 3);
    // The diskette image's ratio keeps the name it always had.
    out.ratio(task.name, "image", "folder", task.best[1], task.best[0]);
    for (std::size_t k = 2; k < kinds.size(); ++k)
      out.ratio((std::string(task.name) + kinds[k].ratio).c_str(), kinds[k].name, "folder", task.best[k], task.best[0]);
  }
  return 0;
}
