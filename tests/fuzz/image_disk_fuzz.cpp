// A disk image from outside as drive A: of the DOS layer (a diskette, or a
// hard disk whose volume lies in its first DOS partition): its folders are
// listed and its files read through the image disk, a few levels deep, and
// the interpreter copies from it to C:. The oracle (fat_oracle.h) walks the
// image by code of its own: a directory lists only entries it finds, in its
// order, and every one whose name and attributes DOS plainly shows; it is
// a read error exactly where the oracle cannot read it whole; every file
// read, and every file COPY leaves on C:, holds exactly the bytes of its
// chain, and one whose chain is broken gives no byte. A copy lands on C:
// and nowhere else, and the image itself is never written. Reading the disk
// takes no allocation larger than a few times the image.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/simulated_console.h"
#include "disks/fat/fat_partition.h"
#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"
#include "disks/fat_image_disk.h"
#include "disks/host_disks.h"
#include "disks/iso/iso_volume.h"
#include "dos/command_interpreter.h"
#include "dos/dos_machine.h"
#include "tests/fuzz/fat_oracle.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using Listed = qv::fuzz::FatOracle::Listed;

constexpr std::size_t kMaxDepth = 3;
constexpr std::size_t kMaxEntries = 32;  // looked at per directory

// A name and attributes DOS lists whatever else its rules say: letters,
// digits and _ alone, neither hidden nor system, and not the name of one
// of DOS's devices (which are in every directory, whatever the extension).
bool plainlyVisible(const Listed& l) {
  if (l.attributes & 0x06) return false;
  const std::string base = l.name.substr(0, l.name.find('.'));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
    if (base == device) return false;
  for (char c : l.name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
  return true;
}

const Listed* named(const std::vector<Listed>& listed, const std::string& name) {
  for (const Listed& l : listed)
    if (l.name == name) return &l;
  return nullptr;
}

std::vector<std::uint8_t> hostBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void walk(qv::Disk& disk, const qv::fuzz::FatOracle& oracle, std::vector<std::string>& dirs, bool root,
          std::uint32_t cluster) {
  const std::optional<std::vector<Listed>> expected = oracle.directory(root, cluster);
  std::vector<qv::DosEntry> entries;
  qv::DosFault fault = qv::DosFault::None;
  const std::unique_ptr<qv::DiskDirectory> directory = disk.openDirectory(dirs, fault);
  if (directory) fault = directory->list(entries);
  FUZZ_CHECK(expected.has_value() == (fault == qv::DosFault::None), "a folder %zu deep lists as fault %d", dirs.size(),
             static_cast<int>(fault));
  if (!expected) return;
  // In the oracle's order, each entry of the kind the oracle finds.
  std::size_t at = 0;
  for (const qv::DosEntry& entry : entries) {
    while (at < expected->size() && (*expected)[at].name != entry.dosName) ++at;
    FUZZ_CHECK(at < expected->size(), "%s is listed but not on the disk, or out of order", entry.dosName.c_str());
    FUZZ_CHECK(entry.directory == (*expected)[at].isDirectory(), "%s is listed as the wrong kind",
               entry.dosName.c_str());
  }
  for (const Listed& l : *expected) {
    if (!plainlyVisible(l)) continue;
    FUZZ_CHECK(std::any_of(entries.begin(), entries.end(), [&](const qv::DosEntry& e) { return e.dosName == l.name; }),
               "%s is on the disk but not listed", l.name.c_str());
  }

  std::size_t looked = 0;
  for (const qv::DosEntry& entry : entries) {
    if (++looked > kMaxEntries) break;
    const Listed& raw = *named(*expected, entry.dosName);
    if (entry.directory) {
      if (dirs.size() >= kMaxDepth) continue;
      dirs.push_back(entry.dosName);
      FUZZ_CHECK(disk.findDirectory(dirs) == qv::DosFault::None, "a listed folder %s is not found",
                 entry.dosName.c_str());
      walk(disk, oracle, dirs, false, raw.firstCluster);
      dirs.pop_back();
      continue;
    }
    std::vector<std::uint8_t> bytes;
    const qv::DosFault read = directory->readFile(entry, [&](std::span<const std::uint8_t> chunk) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
      return true;
    });
    const std::optional<std::vector<std::uint8_t>> chain = oracle.file(raw.firstCluster, raw.size);
    FUZZ_CHECK(chain.has_value() == (read == qv::DosFault::None), "%s reads as fault %d where its chain is %s",
               entry.dosName.c_str(), static_cast<int>(read), chain ? "whole" : "broken");
    FUZZ_CHECK(chain ? bytes == *chain : bytes.empty(), "%s: %zu bytes read that are not those of its chain",
               entry.dosName.c_str(), bytes.size());
  }
}

// Every file COPY left in `folder` holds the bytes of the file of its name
// in `listed`; when every file there reads whole, every one DOS plainly
// shows was copied.
void checkCopies(const fs::path& folder, const qv::fuzz::FatOracle& oracle, const std::vector<Listed>& listed) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    const Listed* source = named(listed, name);
    FUZZ_CHECK(source && !source->isDirectory(), "COPY made %s, which the disk does not hold", name.c_str());
    const std::optional<std::vector<std::uint8_t>> chain = oracle.file(source->firstCluster, source->size);
    FUZZ_CHECK(chain && hostBytes(e.path()) == *chain, "the copy of %s is not the bytes of its chain", name.c_str());
  }
  const bool allWhole = std::all_of(listed.begin(), listed.end(), [&](const Listed& l) {
    return l.isDirectory() || (l.attributes & 0x06) || oracle.file(l.firstCluster, l.size);
  });
  if (!allWhole) return;
  for (const Listed& l : listed) {
    if (l.isDirectory() || !plainlyVisible(l)) continue;
    FUZZ_CHECK(fs::exists(folder / l.name), "COPY *.* left out %s", l.name.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qv::fuzz::makeScratch("image") ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = qv::fuzz::scratchRoot() / "drives";
  const fs::path image = root / "disk.img";
  const fs::path c = root / "c";
  fs::create_directories(c / "ROOT");
  fs::create_directories(c / "QV");
  {
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::span<const std::uint8_t> bytes(data, size);
  qv::fat::MemorySource memory(bytes);
  // The volume where the drive finds it: the whole image, or the first DOS
  // partition of a hard disk's table. The oracle reads those bytes alone.
  const qv::fat::ImageLayout layout = qv::fat::findVolume(memory);
  const qv::fat::Extent extent = layout.status == qv::fat::Status::ok ? layout.extent : qv::fat::Extent{};
  const std::uint64_t from = std::min<std::uint64_t>(extent.offset, size);
  const std::span<const std::uint8_t> volumeBytes =
      bytes.subspan(from, std::min<std::uint64_t>(extent.length, size - from));
  qv::fat::Volume::Opened opened = qv::fat::Volume::open(memory, extent);
  std::optional<qv::fuzz::FatOracle> oracle;
  if (layout.status == qv::fat::Status::ok && opened.status == qv::fat::Status::ok)
    oracle.emplace(volumeBytes, opened.volume->geometry());

  qv::fuzz::withinMemoryOf(size, [&] {
    std::unique_ptr<qv::Disk> disk = qv::openFatImageDisk(std::make_unique<qv::fat::MemorySource>(bytes), extent);
    if (oracle) {
      std::vector<std::string> dirs;
      walk(*disk, *oracle, dirs, true, 0);
    } else if (layout.status == qv::fat::Status::ok) {
      qv::DosFault fault = qv::DosFault::None;
      FUZZ_CHECK(!disk->openDirectory({}, fault), "the disk lists where the volume is %s",
                 std::string(qv::fat::statusText(opened.status)).c_str());
    }
  });
  // An image that is also an ISO 9660 image is a CD in the drive.
  if (qv::iso::isIso9660(memory)) oracle.reset();

  {
    qv::MachineConfig config;
    config.drives = {{'A', {image}, true}, {'C', {c}, false}};
    config.hostCwd = c;
    std::string error;
    std::unique_ptr<qv::DosMachine> machine = qv::DosMachine::create(config, qv::hostDisks(), error);
    FUZZ_CHECK(machine, "machine: %s", error.c_str());
    qv::SimulatedConsole console;
    console.setTextMode();
    qv::CommandInterpreter interpreter(*machine, console);
    for (const char* line : {"COPY A:*.* C:\\ROOT", "COPY A:QV\\*.* C:\\QV", "COPY A:README.TXT C:\\COPY.TXT", "A:"}) {
      interpreter.run(line);
    }
  }

  if (oracle) {
    const std::optional<std::vector<Listed>> top = oracle->directory(true, 0);
    if (top) {
      checkCopies(c / "ROOT", *oracle, *top);
      const Listed* qv = named(*top, "QV");
      // A hidden or system folder is not there for the DOS layer, as such
      // files are not.
      const std::optional<std::vector<Listed>> inQv =
          qv && qv->isDirectory() && plainlyVisible(*qv) ? oracle->directory(false, qv->firstCluster) : std::nullopt;
      if (inQv) checkCopies(c / "QV", *oracle, *inQv);
      // (A folder README.TXT is copied as the files in it.)
      const Listed* readme = named(*top, "README.TXT");
      if (fs::exists(c / "COPY.TXT") && !(readme && readme->isDirectory())) {
        FUZZ_CHECK(readme, "COPY.TXT made without a README.TXT");
        const std::optional<std::vector<std::uint8_t>> chain = oracle->file(readme->firstCluster, readme->size);
        FUZZ_CHECK(chain && hostBytes(c / "COPY.TXT") == *chain, "COPY.TXT is not the bytes of README.TXT's chain");
      }
    }
  }

  std::ifstream in(image, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FUZZ_CHECK(after.size() == size && std::equal(after.begin(), after.end(), reinterpret_cast<const char*>(data)),
             "the image was written");
  for (const auto& e : fs::directory_iterator(root)) {
    FUZZ_CHECK(e.path() == image || e.path() == c, "something appeared beside the drives: %s", e.path().c_str());
  }
  std::error_code ec;
  fs::remove_all(c, ec);
  FUZZ_CHECK(!ec, "C: could not be emptied: %s", ec.message().c_str());
  return 0;
}
