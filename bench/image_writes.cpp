// COPY into a hard-disk image against the same into a folder: a 1 MiB
// archive, then 150 small documents at once, from a folder, each time with
// the flushes that put the image's writes on the disk in their order (the
// folder's copies are not flushed: the host keeps them as it likes). The
// image is a FAT16 partition behind a partition table, written through the
// same DOS layer as the folder; the two take turns, best of several rounds.
// Prints; asserts nothing.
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
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSmallFiles = 150;
constexpr std::size_t kArchiveBytes = 1 << 20;
constexpr int kRounds = 9;

void writeFile(const fs::path& path, std::size_t size, unsigned seed) {
  std::vector<char> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& b : bytes) b = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 64 MiB disk: a partition table, one FAT16 partition (type 06) from
// sector 2048 with 2 KB clusters, formatted as a formatter lays it out.
void makeHardDisk(const fs::path& image) {
  constexpr std::uint32_t kStart = 2048, kSectors = 63 * 2048;
  constexpr std::uint32_t kFatSectors = 128, kRootEntries = 512;
  std::vector<std::uint8_t> disk((std::size_t{kStart} + kSectors) * 512, 0);
  const auto put16 = [&](std::size_t at, std::uint32_t v) {
    disk[at] = static_cast<std::uint8_t>(v);
    disk[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  disk[0x1BE + 4] = 0x06;
  put32(0x1BE + 8, kStart);
  put32(0x1BE + 12, kSectors);
  disk[510] = 0x55, disk[511] = 0xAA;
  const std::size_t v = std::size_t{kStart} * 512;
  disk[v] = 0xEB, disk[v + 1] = 0x3C, disk[v + 2] = 0x90;
  put16(v + 0x0B, 512);
  disk[v + 0x0D] = 4;
  put16(v + 0x0E, 1);
  disk[v + 0x10] = 2;
  put16(v + 0x11, kRootEntries);
  put32(v + 0x20, kSectors);
  disk[v + 0x15] = 0xF8;
  put16(v + 0x16, kFatSectors);
  disk[v + 0x1FE] = 0x55, disk[v + 0x1FF] = 0xAA;
  for (std::size_t copy = 0; copy < 2; ++copy) {
    const std::size_t fat = v + (1 + copy * kFatSectors) * 512;
    disk[fat] = 0xF8, disk[fat + 1] = 0xFF, disk[fat + 2] = 0xFF, disk[fat + 3] = 0xFF;
  }
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
}

double seconds(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const BenchOutput out("image_writes",
                        "COPY of a 1 MiB archive and of 150 small files into a hard-disk image (its writes flushed in "
                        "order) against the same into a folder, best of 9");
  const char* base = getenv("QV_BENCH_DIR");
  std::string pattern = (base ? fs::path(base) : fs::temp_directory_path()) / "qv-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  fs::create_directories(root / "a");
  fs::create_directories(root / "d");
  writeFile(root / "a/QUENVIS1.EXE", kArchiveBytes, 1);
  fs::create_directories(root / "a/DOCS");
  for (int i = 0; i < kSmallFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DOC%05d.TXT", i);
    writeFile(root / "a/DOCS" / name, 1000 + static_cast<std::size_t>(i) * 10, static_cast<unsigned>(i) + 2);
  }
  makeHardDisk(root / "hdd.img");

  std::string error;
  auto machine = qv::DosMachine::create(
      {{{'A', {root / "a"}, false}, {'C', {root / "hdd.img"}, false}, {'D', {root / "d"}, false}}, root / "a"},
      qv::hostDisks(), error);
  if (!machine) {
    std::fprintf(stderr, "image_writes: %s\n", error.c_str());
    return 1;
  }
  qv::SimulatedConsole console;
  console.setTextMode();
  qv::DosDiskServices services(*machine, console);

  struct Task {
    const char* name;
    const char* source;
  };
  const std::vector<Task> tasks = {{"copy_archive", "A:QUENVIS1.EXE"}, {"copy_all", "A:\\DOCS\\*.*"}};
  const char drives[] = {'D', 'C'};  // the folder, the image
  std::vector<std::vector<double>> best(tasks.size(), std::vector<double>(2, 1e9));
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t t = 0; t < tasks.size(); ++t) {
      for (int turn = 0; turn < 2; ++turn) {
        const int side = (round + turn) % 2;  // each goes first in turn
        const char drive = drives[side];
        console.clearScreen();
        console.moveCursor(1, 1);
        best[t][side] = std::min(best[t][side], seconds([&] {
                                   services.runCommand(std::string("COPY ") + tasks[t].source + " " + drive + ":\\");
                                   // The image's writes go on the disk in their order.
                                   if (machine->finishWrites().size() != 0) std::exit(1);
                                 }));
        (void)services.deleteFiles(std::string(1, drive) + ":\\*.*");
        if (!machine->finishWrites().empty()) std::exit(1);
      }
    }
  }
  machine.reset();
  fs::remove_all(root);

  for (std::size_t t = 0; t < tasks.size(); ++t) {
    out.figure((std::string(tasks[t].name) + "_folder").c_str(), best[t][0] * 1e3, "ms", 3);
    out.figure((std::string(tasks[t].name) + "_image").c_str(), best[t][1] * 1e3, "ms", 3);
    out.ratio(tasks[t].name, "image", "folder", best[t][1], best[t][0]);
  }
  return 0;
}
