// Times listFiles and deleteFiles over folders of 2 000 and 20 000 files of
// which 1 % match, to show that both grow linearly with the folder size (a
// growth of about 10). Prints; asserts nothing.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_output.h"
#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"

namespace fs = std::filesystem;

namespace {

struct Timing {
  double listSeconds;
  double deleteSeconds;
};

void makeFiles(const fs::path& root, int files, bool onlyMatches) {
  char name[16];
  for (int i = 0; i < files; ++i) {
    const bool match = i % 100 == 0;
    if (onlyMatches && !match) continue;
    std::snprintf(name, sizeof name, match ? "QV%06d.FOX" : "F%07d.DAT", i);
    std::ofstream(root / name) << 'x';
  }
}

// The best of several runs: other work on the machine only ever adds time.
Timing measure(int files) {
  std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::exit(1);
  const fs::path root = pattern;
  makeFiles(root, files, false);
  std::string error;
  auto machine = qv::DosMachine::create({{{'C', {root}, false}}, root}, qv::hostDisks(), error);
  if (!machine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  qv::SimulatedConsole console;
  qv::DosDiskServices services(*machine, console);

  using Clock = std::chrono::steady_clock;
  Timing best{1e9, 1e9};
  for (int run = 0; run < 7; ++run) {
    const auto t0 = Clock::now();
    const auto listed = services.listFiles("QV*.FOX");
    const auto t1 = Clock::now();
    const auto deleted = services.deleteFiles("QV*.FOX");
    const auto t2 = Clock::now();
    if (!listed.ok() || !deleted.ok()) std::fprintf(stderr, "dos_listing: unexpected failure\n");
    best.listSeconds = std::min(best.listSeconds, std::chrono::duration<double>(t1 - t0).count());
    best.deleteSeconds = std::min(best.deleteSeconds, std::chrono::duration<double>(t2 - t1).count());
    makeFiles(root, files, true);
  }
  fs::remove_all(root);
  return best;
}

}  // namespace

int main() {
  const BenchOutput out("dos_listing", "listFiles and deleteFiles over 2000 and 20000 files, 1 % matching, best of 7");
  const Timing small = measure(2000);
  const Timing large = measure(20000);
  out.figure("list_2000", small.listSeconds * 1e3, "ms");
  out.figure("list_20000", large.listSeconds * 1e3, "ms");
  out.ratio("list_growth", "20000", "2000", large.listSeconds, small.listSeconds);
  out.figure("delete_2000", small.deleteSeconds * 1e3, "ms");
  out.figure("delete_20000", large.deleteSeconds * 1e3, "ms");
  out.ratio("delete_growth", "20000", "2000", large.deleteSeconds, small.deleteSeconds);
}
