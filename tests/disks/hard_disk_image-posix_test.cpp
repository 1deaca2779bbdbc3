// Hard-disk images as drives, as emulator users make them: a partition
// table by sfdisk, a FAT volume by mkfs.fat at the partition's offset, files
// put in by mtools through image@@offset. Set up as DOSDRIVE_D, each is a
// fixed drive that lists, probes and copies out what mtools reads from it;
// an image file that nobody may write takes no writes, and is never
// changed. Tables that lie are disks with read errors; tables without a DOS
// partition were refused at start. (Images that are written:
// hard_disk_writes-posix_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"
#include "dos/drive_settings.h"
#include "tests/disks/image_files.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::quoted;

// A run of the DOS layer over D: (the image, set up as a user would, read
// only on the host) and a folder C:.
class HardDiskRun {
 public:
  HardDiskRun(const fs::path& image, const test::TempFolder& t) {
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(t / "c");
    DriveSettings settings;
    settings.drives = {{'D', "DOSDRIVE_D", {image.string()}, false, {}, {}},
                       {'C', "DOSDRIVE_C", {(t / "c").string()}, false, {}, {}}};
    std::vector<std::string> problems;
    config = machineConfigOf(settings, t / "c", {}, hostDisks(), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    if (!config) return;
    std::string error;
    machine = DosMachine::create(*config, hostDisks(), error);
    EXPECT_TRUE(machine) << error;
    services = std::make_unique<DosDiskServices>(*machine, console);
    console.setTextMode();
  }

  // The cells of a listing and its free-space line.
  std::vector<std::string> listed(std::string_view pattern, std::string* freeLine = nullptr) {
    return test::listingCells(console, *services, pattern, freeLine);
  }

  std::vector<std::string> run(const std::string& line) { return test::commandRows(console, *services, line); }

  std::optional<MachineConfig> config;
  std::unique_ptr<DosMachine> machine;
  SimulatedConsole console;
  std::unique_ptr<DosDiskServices> services;
};

// A listing cell as the DOS layer prints a name mdir -b gives.
std::string cellOf(std::string line) {
  const bool folder = line.ends_with('/');
  if (folder) line.pop_back();
  std::string name = dosUpper(line.substr(line.find_last_of('/') + 1));
  const auto dot = name.find('.');
  std::string cell = dot == std::string::npos ? name : name.substr(0, dot);
  cell.resize(8, ' ');
  cell += dot == std::string::npos ? "" : name.substr(dot);
  if (folder) {
    cell.resize(12, ' ');
    cell += "<DIR>";
  }
  return test::trimmedRow(cell);
}

std::vector<std::string> mdirCells(const std::string& dos, const std::string& dir) {
  std::istringstream lines(test::mtools("mdir -b -i " + quoted(dos) + " " + quoted("::/" + dir)));
  std::vector<std::string> cells;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) cells.push_back(cellOf(line));
  return cells;
}

std::uint64_t mdirFree(const std::string& dos) {
  std::smatch free;
  const std::string out = test::mtools("mdir -i " + quoted(dos) + " ::");
  EXPECT_TRUE(std::regex_search(out, free, std::regex("([0-9 ]+) bytes free"))) << out;
  std::string digits = free[1];
  std::erase(digits, ' ');
  return std::stoull(digits);
}

struct HardDisk {
  const char* what;
  std::string table;  // sfdisk's lines; none for a bare volume
  std::uint32_t start;
  std::uint64_t volumeMiB;
  const char* mkfs;
};

std::ostream& operator<<(std::ostream& out, const HardDisk& d) { return out << d.what; }

class HardDiskImages : public ::testing::TestWithParam<HardDisk> {};

TEST_P(HardDiskImages, AreFixedDrivesThatReadAsMtoolsReadsThem) {
  const HardDisk& d = GetParam();
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, d.table, d.start, d.volumeMiB, d.mkfs);
  const std::string i = "-i " + quoted(dos) + " ";
  const test::Bytes archive = test::patterned(300000, 7);
  test::writeBytes(t / "archive", archive);
  t.file("readme", "read me\r\n");
  test::mtools("mcopy " + i + quoted((t / "archive").string()) + " ::QUENVIS1.EXE");
  test::mtools("mcopy " + i + quoted((t / "readme").string()) + " ::QV_READ.ME");
  test::mtools("mcopy " + i + quoted((t / "readme").string()) + " ::HIDDEN.TXT");
  test::mtools("mattrib " + i + "+h ::HIDDEN.TXT");
  test::mtools("mmd " + i + "::QVDIST");
  test::mtools("mcopy " + i + quoted((t / "archive").string()) + " ::QVDIST/QUENVIS2.EXE");
  test::mtools("mcopy " + i + quoted((t / "readme").string()) + " ::QVDIST/lower.txt");
  const std::string before = test::mtools("sha256sum " + quoted(image.string()));

  HardDiskRun r(image, t);
  ASSERT_TRUE(r.machine);
  EXPECT_FALSE(r.machine->isRemovable('D'));
  EXPECT_EQ(r.machine->statusLine(), "");

  // mdir -b lists hidden files; DOS leaves them out.
  std::vector<std::string> root = mdirCells(dos, "");
  std::erase(root, "HIDDEN  .TXT");
  std::string freeLine;
  EXPECT_EQ(r.listed("D:", &freeLine), root);
  EXPECT_EQ(freeLine, " " + std::to_string(mdirFree(dos)) + " Bytes free");
  std::vector<std::string> inner = {".   <DIR>", "..  <DIR>"};
  for (const std::string& cell : mdirCells(dos, "QVDIST")) inner.push_back(cell);
  std::vector<std::string> listedInner = r.listed("D:\\QVDIST\\");
  for (std::string& cell : listedInner) cell = test::trimmedRow(cell.substr(cell.find_first_not_of(' ')));
  EXPECT_EQ(listedInner, inner);

  EXPECT_EQ(r.run("COPY D:QUENVIS1.EXE C:\\"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(test::readBytes(t / "c/QUENVIS1.EXE"), archive);
  EXPECT_EQ(
      r.run("COPY D:\\QVDIST\\*.* C:\\"),
      (std::vector<std::string>{"D:\\QVDIST\\QUENVIS2.EXE", "D:\\QVDIST\\LOWER.TXT", "        2 file(s) copied"}));
  for (const std::string name : {"QUENVIS2.EXE", "LOWER.TXT"}) {
    const test::Bytes copied = test::readBytes(t / "c" / name);
    EXPECT_EQ(std::string(copied.begin(), copied.end()), test::mtools("mtype " + i + quoted("::QVDIST/" + name)))
        << name;
  }

  // Read-only on the host: nothing is written to it.
  EXPECT_EQ(r.run("COPY C:\\QUENVIS1.EXE D:\\NEW.EXE"),
            (std::vector<std::string>{"Write protect error writing drive D", "        0 file(s) copied"}));
  EXPECT_EQ(r.services->makeDirectory("D:\\NEW"), ServiceResult{ServiceError::CannotCreateDirectory});
  EXPECT_EQ(r.services->deleteFiles("D:\\QV_READ.ME"), ServiceResult{ServiceError::PermissionDenied});
  EXPECT_EQ(test::mtools("sha256sum " + quoted(image.string())), before);
}

INSTANTIATE_TEST_SUITE_P(
    Made, HardDiskImages,
    ::testing::Values(HardDisk{"FAT16 partition (06) at 1 MiB", "start=2048, type=06", 2048, 32, "-F 16"},
                      HardDisk{"FAT16 partition (0E) at track 1", "start=63, type=0e", 63, 20, "-F 16"},
                      HardDisk{"small FAT16 partition (04)", "start=2048, type=04", 2048, 16, "-F 16"},
                      HardDisk{"FAT12 partition (01)", "start=2048, type=01", 2048, 8, "-F 12"},
                      HardDisk{"the second entry, after another system's",
                               "start=2048, size=4096, type=83\nstart=8192, type=06", 8192, 16, "-F 16"},
                      HardDisk{"bare FAT16 volume", "", 0, 24, "-F 16"}),
    [](const ::testing::TestParamInfo<HardDisk>& info) { return "disk" + std::to_string(info.index); });

// Partition tables that lie, as DOS meets them: the drive is there, and
// what cannot be read is a read error of the drive, never a read outside
// the image and never an empty success.
TEST(HardDiskTables, ThatLieAreDisksWithReadErrors) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16);
  t.file("readme", "read me");
  test::mtools("mcopy -i " + quoted(dos) + " " + quoted((t / "readme").string()) + " ::QV_READ.ME");
  const test::Bytes good = test::readBytes(image);
  const auto entry = [](test::Bytes& b, int n) { return b.begin() + 0x1BE + 16 * n; };
  const auto put32 = [](test::Bytes::iterator at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  struct Case {
    std::string what;
    std::function<void(test::Bytes&)> damage;
    std::vector<std::string> copy;  // COPY D:QV_READ.ME C:\ prints
  };
  const std::vector<Case> cases = {
      {"four partitions, the DOS one third",
       [&](test::Bytes& b) {
         std::copy_n(entry(b, 0), 16, entry(b, 2));
         std::fill_n(entry(b, 0), 16, 0);
         entry(b, 0)[4] = 0x83;  // another system's, before the DOS one
         put32(entry(b, 0) + 8, 40000);
         put32(entry(b, 0) + 12, 100);
         entry(b, 1)[4] = 0x0B;  // FAT32, which DOS passes over
         put32(entry(b, 1) + 8, 40200);
         put32(entry(b, 1) + 12, 100);
         entry(b, 3)[4] = 0x05;  // an extended partition
         put32(entry(b, 3) + 8, 40400);
         put32(entry(b, 3) + 12, 100);
       },
       {"        1 file(s) copied"}},
      {"two partitions that overlap",
       [&](test::Bytes& b) {
         std::copy_n(entry(b, 0), 16, entry(b, 1));
         entry(b, 1)[4] = 0x83;
       },
       {"Data error reading drive D"}},
      {"the partition starts past the end",
       [&](test::Bytes& b) { put32(entry(b, 0) + 8, static_cast<std::uint32_t>(b.size() / 512 + 10)); },
       {"Data error reading drive D"}},
      {"the image cut short inside the partition's FAT",
       [](test::Bytes& b) { b.resize(2048 * 512 + 1024); },
       {"Data error reading drive D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Bytes damaged = good;
    c.damage(damaged);
    fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
    test::writeBytes(image, damaged);
    fs::remove_all(t / "c");
    HardDiskRun r(image, t);
    ASSERT_TRUE(r.machine);
    EXPECT_EQ(r.run("COPY D:QV_READ.ME C:\\"), c.copy);
    EXPECT_EQ(fs::exists(t / "c/QV_READ.ME"), c.copy.back().ends_with("copied") && c.copy.size() == 1);
    EXPECT_EQ(test::readBytes(image), damaged);
  }
}

// A table without a DOS partition holds no drive DOS reads: refused at
// start, and, put in a drive later (F12 brings it), a disk without a file
// system DOS knows, as an unformatted one.
TEST(HardDiskTables, WithoutADosPartitionAreNoDrive) {
  test::TempFolder t;
  t.folder("c");
  for (const auto& [table, mkfs] : std::vector<std::pair<std::string, std::string>>{
           {"start=2048, type=0c", "-F 32"}, {"start=2048, type=05", "-F 16"}, {"start=2048, type=83", "-F 16"}}) {
    SCOPED_TRACE(table);
    const fs::path image = t / "hdd.img";
    test::makeHardDisk(image, table, 2048, 40, mkfs);
    DriveSettings settings;
    settings.drives = {{'D', "DOSDRIVE_D", {image.string()}, false, {}, {}}};
    std::vector<std::string> problems;
    EXPECT_FALSE(machineConfigOf(settings, t / "c", t / "c", hostDisks(), problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(": DOS reads no drive of it"), std::string::npos) << problems[0];

    std::string error;
    auto machine = DosMachine::create({{{'A', {t / "none.img", image}, true}, {'C', {t / "c"}, false}}, t / "c"},
                                      hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    machine->swapDisk('A');
    SimulatedConsole console;
    console.setTextMode();
    DosDiskServices services(*machine, console);
    EXPECT_EQ(test::commandRows(console, services, "COPY A:*.* C:\\"),
              std::vector<std::string>{"General failure reading drive A"});
    EXPECT_EQ(services.listFiles("A:"), ServiceResult{ServiceError::DiskMediaError});
  }
}

}  // namespace
}  // namespace qv
