// A diskette image from outside as drive A: of the DOS layer: its folders are
// listed and its files read through the image disk, a few levels deep, and
// the interpreter copies from it to C:. A file that reads without a fault
// gives whole bytes, a copy lands on C: and nowhere else, and the image
// itself is never written.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/simulated_console.h"
#include "dos/command_interpreter.h"
#include "dos/dos_machine.h"
#include "dos/image_disk.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxDepth = 3;
constexpr std::size_t kMaxEntries = 32;  // looked at per directory

void walk(qv::ImageDisk& disk, std::vector<std::string>& dirs) {
  std::vector<qv::DosEntry> entries;
  if (disk.entries(dirs, entries) != qv::DosFault::None) return;
  std::size_t looked = 0;
  for (const qv::DosEntry& entry : entries) {
    if (++looked > kMaxEntries) break;
    if (entry.directory) {
      if (dirs.size() >= kMaxDepth) continue;
      dirs.push_back(entry.dosName);
      FUZZ_CHECK(disk.findDirectory(dirs) == qv::DosFault::None, "a listed folder %s is not found",
                 entry.dosName.c_str());
      walk(disk, dirs);
      dirs.pop_back();
      continue;
    }
    std::uint64_t bytes = 0;
    qv::DosFault fault = disk.readFile(dirs, entry.dosName, [&](std::span<const std::uint8_t> chunk) {
      bytes += chunk.size();
      return true;
    });
    FUZZ_CHECK(fault == qv::DosFault::None || fault == qv::DosFault::ReadError, "%s: a listed file reads as fault %d",
               entry.dosName.c_str(), static_cast<int>(fault));
    FUZZ_CHECK(fault == qv::DosFault::None || bytes == 0, "%s: bytes went out before a read error",
               entry.dosName.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qv::fuzz::makeScratch("image") ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = qv::fuzz::scratchRoot() / "drives";
  const fs::path image = root / "disk.img";
  fs::create_directories(root / "c");
  {
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  qv::DosFault fault = qv::DosFault::None;
  if (std::unique_ptr<qv::ImageDisk> disk = qv::ImageDisk::open(image, fault)) {
    std::vector<std::string> dirs;
    walk(*disk, dirs);
  }

  {
    qv::MachineConfig config;
    config.drives = {{'A', {image}, true}, {'C', {root / "c"}, false}};
    config.hostCwd = root / "c";
    std::string error;
    std::unique_ptr<qv::DosMachine> machine = qv::DosMachine::create(config, error);
    FUZZ_CHECK(machine, "machine: %s", error.c_str());
    qv::SimulatedConsole console;
    console.setTextMode();
    qv::CommandInterpreter interpreter(*machine, console);
    for (const char* line : {"COPY A:*.* C:\\", "COPY A:QV\\*.* C:\\", "COPY A:README.TXT C:\\COPY.TXT", "A:"}) {
      interpreter.run(line);
    }
  }

  std::ifstream in(image, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FUZZ_CHECK(after.size() == size && std::equal(after.begin(), after.end(), reinterpret_cast<const char*>(data)),
             "the image was written");
  for (const auto& e : fs::directory_iterator(root)) {
    FUZZ_CHECK(e.path() == image || e.path() == root / "c", "something appeared beside the drives: %s",
               e.path().c_str());
  }
  std::error_code ec;
  fs::remove_all(root / "c", ec);
  FUZZ_CHECK(!ec, "C: could not be emptied: %s", ec.message().c_str());
  return 0;
}
