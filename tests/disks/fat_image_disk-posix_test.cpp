// Diskette images as disks of a removable drive, through the DOS layer: the
// disk services, COPY and program starts over real image files made by
// mtools (the oracle for what the image holds) and by the image writer.
#include "disks/fat_image_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "console/simulated_console.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/host_disks.h"
#include "dos/command_interpreter.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/dos_scene.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::quoted;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What stat says of a file: its bytes and its times must never change.
struct FileState {
  Bytes bytes;
  timespec modified{};
  timespec accessed{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           accessed.tv_sec == o.accessed.tv_sec && accessed.tv_nsec == o.accessed.tv_nsec;
  }
};

// Read without moving the access time itself.
FileState stateOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  FileState state{{}, st.st_mtim, st.st_atim};
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOATIME);
  EXPECT_GE(fd, 0) << file;
  std::uint8_t buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    state.bytes.insert(state.bytes.end(), buffer, buffer + n);
  ::close(fd);
  return state;
}

// Sets a file's access time well before its modification time, so that a
// read through the host's usual rules (relatime) would move it.
void ageAccessTime(const fs::path& file) {
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const timespec times[2] = {{st.st_mtim.tv_sec - 86400 * 30, 0}, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Disk 1 made by mtools: the first archive, a read-me, a read-only, a
// hidden and a system file, a file copied in under a lower-case name, a
// deleted file and a subdirectory. Disk 2 is written by the image writer,
// disk 3 is a folder, the fourth image of the stack is missing. C: is a
// folder, current.
class ImageDiskTest : public ::testing::Test, public test::DosScene {
 protected:
  void SetUp() override {
    disk1 = t / "disk1.img";
    const std::string img = "-i " + quoted(disk1.string());
    test::mtools("mformat " + img + " -C -f 1440 -v QVDISK1 ::");
    archive1 = test::patterned(40000, 1);
    test::writeBytes(t / "q1", archive1);
    t.file("readme", "read me");
    t.file("lower.txt", "lower");
    test::mtools("mcopy " + img + " " + quoted((t / "q1").string()) + " ::QUENVIS1.EXE");
    test::mtools("mcopy " + img + " " + quoted((t / "readme").string()) + " ::QV_READ.ME");
    test::mtools("mcopy " + img + " " + quoted((t / "lower.txt").string()) + " ::");
    for (const char* name : {"RO.TXT", "HID.TXT", "SYS.TXT", "GONE.TXT"})
      test::mtools("mcopy " + img + " " + quoted((t / "readme").string()) + " ::" + name);
    test::mtools("mattrib " + img + " +r ::RO.TXT");
    test::mtools("mattrib " + img + " +h ::HID.TXT");
    test::mtools("mattrib " + img + " +s ::SYS.TXT");
    test::mtools("mdel " + img + " ::GONE.TXT");
    test::mtools("mmd " + img + " ::SUB");
    test::mtools("mcopy " + img + " " + quoted((t / "readme").string()) + " ::SUB/INNER.TXT");

    disk2 = t / "DISK2.IMA";
    fat::ImageSpec spec;
    spec.label = "QVDISK2";
    spec.serial = 0x12345678;
    archive2 = test::patterned(3000, 2);
    spec.files.push_back(fat::imageFileOf({}, "QUENVIS2.EXE", archive2));
    const fat::BuiltImage built = fat::buildImage(spec);
    ASSERT_EQ(built.plan.error, fat::BuildError::none);
    test::writeBytes(disk2, built.bytes);

    t.file("disk3/QUENVIS3.EXE", "three");
    t.folder("c/QV");
    for (const fs::path& image : {disk1, disk2}) ageAccessTime(image);
    before1 = stateOf(disk1);
    before2 = stateOf(disk2);
    makeMachine({disk1, disk2, t / "disk3", t / "missing.img"});
  }

  void makeMachine(std::vector<fs::path> disksOfA) {
    makeScene({{{'A', std::move(disksOfA), true}, {'C', {t / "c"}, false}}, t / "c"});
  }

  // The cells of a listing printed from row 1, and its free-space line.
  std::vector<std::string> listed(std::string_view pattern, std::string* freeLine = nullptr) {
    return test::listingCells(console, *services, pattern, freeLine);
  }

  void TearDown() override {
    // Whatever was done, the image files are as they were, times included.
    if (!HasFatalFailure()) {
      EXPECT_EQ(stateOf(disk1), before1);
      EXPECT_EQ(stateOf(disk2), before2);
    }
  }

  fs::path disk1, disk2;
  Bytes archive1, archive2;
  FileState before1, before2;
};

// The listing of a whole directory is mtools' own listing (hidden and
// system files left out by both), in the directory's order, upper case; the
// free space is the image's free clusters.
TEST_F(ImageDiskTest, ListingIsMtoolsListingInDirectoryOrder) {
  const std::string image = quoted(disk1.string());
  const std::map<std::string, std::string> bare = {{"", test::mtools("mdir -b -i " + image + " ::/")},
                                                   {"SUB", test::mtools("mdir -b -i " + image + " ::/SUB")}};
  const std::string mdirAll = test::mtools("mdir -i " + image + " ::");
  // mtools read the image; from here on only the DOS layer does.
  ageAccessTime(disk1);
  before1 = stateOf(disk1);
  for (const std::string dir : {"", "SUB"}) {
    SCOPED_TRACE(dir);
    std::vector<std::string> expected;
    if (!dir.empty()) expected = {".", ".."};
    std::istringstream mdir(bare.at(dir));
    for (std::string line; std::getline(mdir, line);) {
      std::string name = line.substr(line.find_last_of('/', line.size() - 2) + 1);
      if (name.ends_with('/')) name.pop_back();
      name = dosUpper(name);
      const auto dot = name.find('.');
      std::string cell = dot == std::string::npos ? name : name.substr(0, dot);
      cell.resize(8, ' ');
      cell += dot == std::string::npos ? "" : name.substr(dot);
      if (line.ends_with('/')) {
        cell.resize(12, ' ');
        cell += "<DIR>";
      }
      expected.push_back(test::trimmedRow(cell));
    }
    std::string freeLine;
    const std::vector<std::string> cells = listed("A:\\" + dir + (dir.empty() ? "" : "\\"), &freeLine);
    std::vector<std::string> names = cells;
    // "." and ".." are listed as DOS shows them, with the name at column 9.
    if (!dir.empty()) {
      ASSERT_GE(cells.size(), 2u);
      EXPECT_EQ(cells[0], "        .   <DIR>");
      EXPECT_EQ(cells[1], "        ..  <DIR>");
      names.erase(names.begin(), names.begin() + 2);
      expected.erase(expected.begin(), expected.begin() + 2);
    }
    EXPECT_EQ(names, expected);
    std::smatch free;
    ASSERT_TRUE(std::regex_search(mdirAll, free, std::regex("([0-9 ]+) bytes free")));
    std::string bytes = free[1];
    std::erase(bytes, ' ');
    EXPECT_EQ(freeLine, " " + bytes + " Bytes free");
  }
  EXPECT_EQ(listed("A:"), (std::vector<std::string>{"QUENVIS1.EXE", "QV_READ .ME", "LOWER   .TXT", "RO      .TXT",
                                                    "SUB         <DIR>"}));
}

// Wildcards and presence probes as on a folder disk: a hidden or system
// file is not there, a read-only one is.
TEST_F(ImageDiskTest, WildcardsAndProbes) {
  EXPECT_EQ(listed("A:*.TXT"), (std::vector<std::string>{"LOWER   .TXT", "RO      .TXT"}));
  EXPECT_EQ(listed("A:QUENVIS?.EXE"), (std::vector<std::string>{"QUENVIS1.EXE"}));
  EXPECT_EQ(listed("a:\\sub\\inner.txt"), (std::vector<std::string>{"INNER   .TXT"}));
  for (const char* absent : {"A:QUENVIS2.EXE", "A:HID.TXT", "A:SYS.TXT", "A:GONE.TXT", "A:*.DOC", "A:QVDISK1"})
    EXPECT_EQ(services->listFiles(absent), ServiceResult{ServiceError::FileNotFound}) << absent;
  EXPECT_EQ(services->listFiles("A:\\NOSUCH\\*.*"), ServiceResult{ServiceError::PathNotFound});
  EXPECT_EQ(services->listFiles("A:\\QV_READ.ME\\*.*"), ServiceResult{ServiceError::PathNotFound});
}

// COPY out of the image: the bytes of the file, a program with execute
// bits, a read-only file copied; several by wildcard, with their names.
TEST_F(ImageDiskTest, CopyFromTheImage) {
  EXPECT_EQ(run("COPY A:QUENVIS1.EXE C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(test::readBytes(t / "c/QV/QUENVIS1.EXE"), archive1);
  EXPECT_NE(fs::status(t / "c/QV/QUENVIS1.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);

  EXPECT_EQ(run("COPY A:*.TXT C:\\"),
            (std::vector<std::string>{"A:LOWER.TXT", "A:RO.TXT", "        2 file(s) copied"}));
  EXPECT_EQ(text(test::readBytes(t / "c/LOWER.TXT")), "lower");
  EXPECT_EQ(fs::status(t / "c/RO.TXT").permissions() & fs::perms::owner_write, fs::perms::owner_write);
  EXPECT_EQ(fs::status(t / "c/RO.TXT").permissions() & fs::perms::owner_exec, fs::perms::none);

  EXPECT_EQ(run("COPY A:\\SUB C:\\QV"), (std::vector<std::string>{"A:\\SUB\\INNER.TXT", "        1 file(s) copied"}));
  EXPECT_EQ(run("COPY A:HID.TXT C:\\"),
            (std::vector<std::string>{"File not found - A:HID.TXT", "        0 file(s) copied"}));
  EXPECT_FALSE(fs::exists(t / "c/HID.TXT"));
}

// A write-protected disk: COPY to it prints DOS's error and writes
// nothing; the services refuse; entering its directories works.
TEST_F(ImageDiskTest, WritesFailAsOnAWriteProtectedDiskette) {
  t.file("c/NEW.TXT", "new");
  for (const char* line : {"COPY C:\\NEW.TXT A:", "COPY C:\\NEW.TXT A:\\SUB\\X.TXT", "COPY A:QV_READ.ME A:COPY.ME"})
    EXPECT_EQ(run(line), (std::vector<std::string>{"Write protect error writing drive A", "        0 file(s) copied"}))
        << line;
  EXPECT_EQ(services->deleteFiles("A:*.TXT"), ServiceResult{ServiceError::PermissionDenied});
  EXPECT_EQ(services->deleteFiles("A:*.DOC"), ServiceResult{ServiceError::FileNotFound});
  EXPECT_EQ(services->makeDirectory("A:\\NEW"), ServiceResult{ServiceError::CannotCreateDirectory});

  ASSERT_EQ(run("A:"), std::vector<std::string>{});
  EXPECT_EQ(machine->currentDrive(), 'A');
  EXPECT_EQ(services->changeDirectory("SUB"), ServiceResult{});
  EXPECT_EQ(machine->currentDirectoryText('A'), "\\SUB");
  EXPECT_EQ(listed("INNER.TXT"), (std::vector<std::string>{"INNER   .TXT"}));
  EXPECT_EQ(services->changeDirectory("\\QV_READ.ME"), ServiceResult{ServiceError::PathNotFound});
  EXPECT_EQ(services->changeDirectory("\\NOSUCH"), ServiceResult{ServiceError::PathNotFound});
  // Copied into the current directory of C: from there.
  EXPECT_EQ(run("COPY INNER.TXT C:"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(text(test::readBytes(t / "c/INNER.TXT")), "read me");
}

// Nothing is started from an image, and nothing works in one of its
// directories.
TEST_F(ImageDiskTest, NothingRunsFromTheImage) {
  EXPECT_EQ(run("A:QUENVIS1"), (std::vector<std::string>{"Access denied"}));
  EXPECT_EQ(run("A:NOSUCH"), (std::vector<std::string>{"Bad command or file name"}));
  t.file("c/TOOL.BAT", "#!/bin/sh\necho ran >ran.txt\n");
  fs::permissions(t / "c/TOOL.BAT", fs::perms::owner_all);
  run("A:");
  EXPECT_EQ(run("C:TOOL"), (std::vector<std::string>{"Access denied"}));
  EXPECT_FALSE(fs::exists(t / "c/ran.txt"));
  EXPECT_FALSE(fs::exists(t / "ran.txt"));
}

// F12 goes through the stack: image, image, folder, a missing image (the
// door open), and back; the status line tells which disk is in.
TEST_F(ImageDiskTest, DisksChangeBetweenImagesAndFolders) {
  EXPECT_EQ(machine->statusLine(), "A: disk 1 of 4 (F12 swaps)");
  machine->swapDisk('A');
  EXPECT_EQ(listed("A:"), (std::vector<std::string>{"QUENVIS2.EXE"}));
  EXPECT_EQ(run("COPY A:QUENVIS2.EXE C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(test::readBytes(t / "c/QV/QUENVIS2.EXE"), archive2);
  machine->swapDisk('A');
  EXPECT_EQ(listed("A:QUENVIS3.EXE"), (std::vector<std::string>{"QUENVIS3.EXE"}));
  EXPECT_EQ(services->deleteFiles("A:QUENVIS3.EXE"), ServiceResult{});  // a folder disk is writable
  machine->swapDisk('A');
  EXPECT_EQ(machine->statusLine(), "A: no disk (F12 swaps)");
  EXPECT_EQ(services->listFiles("A:"), ServiceResult{ServiceError::DiskNotReady});
  EXPECT_EQ(run("COPY A:X.TXT C:"), (std::vector<std::string>{"Not ready reading drive A"}));
  machine->swapDisk('A');
  EXPECT_EQ(listed("A:QUENVIS1.EXE"), (std::vector<std::string>{"QUENVIS1.EXE"}));
}

// Started outside every drive folder, the machine starts on the image
// drive, at its root; a folder given where an image could be is a folder.
TEST_F(ImageDiskTest, StartsOnTheImageDriveWhenTheFolderIsOnNone) {
  std::string error;
  auto started = DosMachine::create({{{'A', {disk1}, true}, {'C', {t / "c"}, false}}, t / "disk3"}, hostDisks(), error);
  ASSERT_TRUE(started) << error;
  EXPECT_EQ(started->currentDrive(), 'A');
  EXPECT_EQ(started->currentDirectoryText('A'), "\\");
  EXPECT_FALSE(DosMachine::create({{{'C', {t / "c"}, false}}, t / "disk3"}, hostDisks(), error));

  t.file("folder.img/QUENVIS1.EXE", "in a folder");
  makeMachine({t / "folder.img"});
  EXPECT_EQ(services->deleteFiles("A:QUENVIS1.EXE"), ServiceResult{});
}

// A FAT16 volume without partitions (a large removable disk) reads the
// same way.
TEST_F(ImageDiskTest, Fat16VolumeIsADiskToo) {
  const fs::path big = t / "big.img";
  test::mtools("PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat -F 16 -C " + quoted(big.string()) + " 20480 >/dev/null");
  test::mtools("mcopy -i " + quoted(big.string()) + " " + quoted((t / "q1").string()) + " ::QUENVIS1.EXE");
  makeMachine({big});
  std::string freeLine;
  EXPECT_EQ(listed("A:", &freeLine), (std::vector<std::string>{"QUENVIS1.EXE"}));
  EXPECT_EQ(run("COPY A:QUENVIS1.EXE C:\\"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(test::readBytes(t / "c/QUENVIS1.EXE"), archive1);
}

// Where things lie on a 1.44 MB diskette made by mformat: the FAT after the
// boot sector, the root directory after the two FATs, the data after it.
constexpr std::size_t kFat = 512;
constexpr std::size_t kRoot = 19 * 512;

// The root directory entry stored as `stored` (11 bytes, blank-padded).
std::size_t rootEntry(const Bytes& image, const std::string& stored) {
  for (std::size_t at = kRoot; at < kRoot + 224 * 32; at += 32)
    if (std::equal(stored.begin(), stored.end(), image.begin() + static_cast<long>(at))) return at;
  ADD_FAILURE() << "no entry " << stored;
  return kRoot;
}

std::uint16_t firstCluster(const Bytes& image, std::size_t entry) {
  return static_cast<std::uint16_t>(image[entry + 26] | image[entry + 27] << 8);
}

void setFat12(Bytes& image, std::uint32_t cluster, std::uint16_t value) {
  const std::size_t at = kFat + cluster * 3 / 2;
  if (cluster % 2 == 0) {
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | (value >> 8));
  } else {
    image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | (value << 4));
    image[at + 1] = static_cast<std::uint8_t>(value >> 4);
  }
}

void put32(Bytes& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Damaged images as disks: each is a read error of the drive (or the file
// is not there), never a crash, never a partial file, never a success.
TEST_F(ImageDiskTest, DamagedImagesAreDisksWithReadErrors) {
  const Bytes good = stateOf(disk1).bytes;
  const std::size_t q1 = rootEntry(good, "QUENVIS1EXE");
  const std::string copied = "        1 file(s) copied";
  const std::string dataError = "Data error reading drive A";
  const std::string generalFailure = "General failure reading drive A";
  struct Case {
    std::string what;
    std::function<void(Bytes&)> damage;
    ServiceResult probe;                 // listFiles("A:QUENVIS1.EXE")
    std::vector<std::string> copy;       // COPY A:QUENVIS1.EXE C:\ prints
    std::optional<std::size_t> arrives;  // bytes of archive1 that arrive, when it is copied
  };
  const std::vector<Case> cases = {
      {"cut short inside the archive", [](Bytes& b) { b.resize(33 * 512 + 8192); }, {}, {dataError}, {}},
      {"cut short inside the FAT", [](Bytes& b) { b.resize(1000); }, ServiceError::DiskMediaError, {dataError}, {}},
      {"zero-filled",
       [](Bytes& b) { std::fill(b.begin(), b.end(), 0); },
       ServiceError::DiskMediaError,
       {generalFailure},
       {}},
      {"three bytes", [](Bytes& b) { b.resize(3); }, ServiceError::DiskMediaError, {generalFailure}, {}},
      {"empty", [](Bytes& b) { b.clear(); }, ServiceError::DiskMediaError, {generalFailure}, {}},
      {"a chain that loops",
       [&](Bytes& b) { setFat12(b, firstCluster(b, q1) + 5, firstCluster(b, q1)); },
       {},
       {dataError},
       {}},
      {"a chain that leaves the image",
       [&](Bytes& b) { setFat12(b, firstCluster(b, q1) + 5, 0xFF0 - 1); },
       {},
       {dataError},
       {}},
      {"a first cluster beyond the image",
       [&](Bytes& b) {
         b[q1 + 26] = 0xEF;
         b[q1 + 27] = 0x0F;
       },
       {},
       {dataError},
       {}},
      {"a size larger than its chain", [&](Bytes& b) { put32(b, q1 + 28, 100000); }, {}, {dataError}, {}},
      {"a size smaller than its chain", [&](Bytes& b) { put32(b, q1 + 28, 1000); }, {}, {copied}, 1000},
      {"a name that is no DOS name",
       [&](Bytes& b) { std::copy_n("quen vis", 8, b.begin() + static_cast<long>(q1)); },
       ServiceError::FileNotFound,
       {"File not found - A:QUENVIS1.EXE", "        0 file(s) copied"},
       {}},
      {"two entries with one name",
       [&](Bytes& b) {
         const std::size_t ro = rootEntry(b, "RO      TXT");
         std::copy_n(b.begin() + static_cast<long>(q1), 11, b.begin() + static_cast<long>(ro));
       },
       {},
       {copied},
       40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.damage(damaged);
    const fs::path image = t / "damaged.img";
    test::writeBytes(image, damaged);
    makeMachine({image});
    console.clearScreen();
    console.moveCursor(1, 1);
    EXPECT_EQ(services->listFiles("A:QUENVIS1.EXE"), c.probe);
    if (c.probe.ok()) {
      EXPECT_EQ(test::trimmedRow(console.rowText(2)), "QUENVIS1.EXE");
    }
    fs::remove(t / "c/QUENVIS1.EXE");
    EXPECT_EQ(run("COPY A:QUENVIS1.EXE C:\\"), c.copy);
    if (c.arrives) {
      EXPECT_EQ(test::readBytes(t / "c/QUENVIS1.EXE"), Bytes(archive1.begin(), archive1.begin() + *c.arrives));
    } else {
      EXPECT_FALSE(fs::exists(t / "c/QUENVIS1.EXE"));
    }
    // A listing of the whole disk: a read error or what can be read.
    const ServiceResult all = services->listFiles("A:*.*");
    EXPECT_TRUE(all.ok() || all.failedWith(ServiceError::DiskMediaError)) << all;
    EXPECT_EQ(test::readBytes(image), damaged);  // never written
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(t / "c")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected =
        c.arrives ? std::vector<std::string>{"QUENVIS1.EXE", "QV"} : std::vector<std::string>{"QV"};
    EXPECT_EQ(left, expected);  // no temporary left behind
  }
}

}  // namespace
}  // namespace qv
