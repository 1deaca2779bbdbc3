// Listing and copying from a diskette image against the same files in a
// folder: the presence probe, the listing of the whole disk, COPY of a
// 1 MiB archive and of every file. Both disks are read through the same DOS
// layer, taking turns, best of several rounds. Prints; asserts nothing.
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

// The files, in a folder and on an image: one archive and small documents.
void makeDisks(const fs::path& folder, const fs::path& image) {
  fs::create_directories(folder);
  qv::fat::ImageSpec spec;
  auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
}

double seconds(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const BenchOutput out(
      "image_disk", "listing and COPY from a 1.44 MB diskette image against the same files in a folder, best of 15");
  std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  makeDisks(root / "folder", root / "disk.img");
  fs::create_directories(root / "c");

  std::string error;
  // A: the image, B: the folder, C: where the copies go.
  auto machine = qv::DosMachine::create(
      {{{'A', {root / "disk.img"}, true}, {'B', {root / "folder"}, true}, {'C', {root / "c"}, false}}, root / "c"},
      error);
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
    double best[2] = {1e9, 1e9};  // image, folder
  };
  std::vector<Task> tasks = {
      {"probe", [&](char d) { (void)services.listFiles(std::string(1, d) + ":QUENVIS1.EXE"); }},
      {"list", [&](char d) { (void)services.listFiles(std::string(1, d) + ":*.*"); }},
      {"copy_archive", [&](char d) { services.runCommand(std::string("COPY ") + d + ":QUENVIS1.EXE C:\\"); }},
      {"copy_all", [&](char d) { services.runCommand(std::string("COPY ") + d + ":*.* C:\\"); }},
  };
  for (int round = 0; round < 15; ++round) {
    for (Task& task : tasks) {
      for (int turn = 0; turn < 2; ++turn) {
        const int side = (round + turn) % 2;  // the two take turns going first
        console.clearScreen();
        console.moveCursor(1, 1);
        task.best[side] = std::min(task.best[side], seconds([&] { task.run(side == 0 ? 'A' : 'B'); }));
        for (const auto& e : fs::directory_iterator(root / "c")) fs::remove(e.path());
      }
    }
  }
  fs::remove_all(root);

  for (const Task& task : tasks) {
    out.figure((std::string(task.name) + "_image").c_str(), task.best[0] * 1e3, "ms", 3);
    out.figure((std::string(task.name) + "_folder").c_str(), task.best[1] * 1e3, "ms", 3);
    out.ratio(task.name, "image", "folder", task.best[0], task.best[1]);
  }
  return 0;
}
