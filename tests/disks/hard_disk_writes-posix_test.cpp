// Hard-disk images written as fixed drives, as emulator users make them
// (sfdisk, mkfs.fat, mtools) and check them (mdir, mattrib, mtype,
// fsck.fat): every service and command the installer uses works on one as
// on a folder, entries are written as DOS writes them, a full disk or root
// directory is told as DOS tells it and leaves nothing behind, a program
// started in a directory of one works in a private host copy whose result
// is written back, and what cannot be written safely is refused at start.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <sstream>

#include "console/simulated_console.h"
#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_partition.h"
#include "disks/fat_image_disk.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/drive_settings.h"
#include "host/local_time.h"
#include "host/writable_image.h"
#include "tests/disks/image_files.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::mtools;
using test::quoted;

// A run of the DOS layer over a folder A: and the image as C:, set up as a
// user would (on a host of its own, when given one).
struct ImageRun {
  ImageRun(const fs::path& image, const test::TempFolder& t, const DiskOpener& host = hostDisks()) {
    fs::create_directories(t / "a");
    DriveSettings settings;
    settings.drives = {{'A', "DOSDRIVE_A", {(t / "a").string()}, false, {}, {}},
                       {'C', "DOSDRIVE_C", {image.string()}, false, {}, {}}};
    std::vector<std::string> problems;
    const std::optional<MachineConfig> config = machineConfigOf(settings, t / "a", {}, hostDisks(), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    if (!config) return;
    machine = DosMachine::create(*config, host, error);
    if (!machine) return;
    services = std::make_unique<DosDiskServices>(*machine, console);
    console.setTextMode();
  }
  std::vector<std::string> run(const std::string& line) { return test::commandRows(console, *services, line); }

  std::string error;
  std::unique_ptr<DosMachine> machine;
  SimulatedConsole console;
  std::unique_ptr<DosDiskServices> services;
};

struct Made {
  const char* what;
  std::string table;
  std::uint32_t start;
  std::uint64_t volumeMiB;
  const char* mkfs;
};
std::ostream& operator<<(std::ostream& out, const Made& m) { return out << m.what; }

const Made kPartitionedFat16{"FAT16 partition", "start=2048, type=06", 2048, 32, "-F 16"};

// The volume's bytes alone, for fsck.fat, which knows no partitions.
std::string fsck(const fs::path& image, std::uint32_t start, const test::TempFolder& t) {
  const test::Bytes all = test::readBytes(image);
  test::writeBytes(t / "volume.img", std::span(all).subspan(std::size_t{start} * 512));
  const test::CommandResult r = test::run("fsck.fat -n " + quoted((t / "volume.img").string()));
  return r.status == 0 ? "clean" : r.output;
}

std::uint64_t mdirFree(const std::string& dos) {
  std::smatch free;
  const std::string out = mtools("mdir -i " + quoted(dos) + " ::");
  EXPECT_TRUE(std::regex_search(out, free, std::regex("([0-9 ]+) bytes free"))) << out;
  std::string digits = free[1];
  std::erase(digits, ' ');
  return std::stoull(digits);
}

std::string mtype(const std::string& dos, const std::string& path) {
  return mtools("mtype -i " + quoted(dos) + " " + quoted("::" + path));
}

// What fsck.fat finds beyond clusters that no file holds (and FATs that
// differ in them): empty when nothing else.
std::string fsckBeyondLostClusters(const fs::path& image, std::uint32_t start, const test::TempFolder& t) {
  std::istringstream lines(fsck(image, start, t));
  std::string line, beyond;
  while (std::getline(lines, line)) {
    if (line == "clean" || line.empty() || line.starts_with("fsck.fat ") ||
        line.find("volume.img: ") != std::string::npos || line == "Leaving filesystem unchanged." ||
        line == "FATs differ but appear to be intact." || line == "  Using first FAT." ||
        line.starts_with("Reclaimed "))
      continue;
    beyond += line + "\n";
  }
  return beyond;
}

// The bytes of a file in the image, or none when it is not there.
std::optional<std::string> mtypeIfThere(const std::string& dos, const std::string& path) {
  const test::CommandResult r = test::run("mtype -i " + quoted(dos) + " " + quoted("::" + path));
  return r.status == 0 ? std::optional<std::string>(r.output) : std::nullopt;
}

// A host whose disk is full after `budget` writes to an image: every write
// after fails, as one into a full disk fails (the image's unwritten parts
// take room as they are written). Counts the writes that went through.
class FillingHost final : public DiskOpener {
 public:
  FillingHost(std::size_t budget, std::size_t& writes) : budget_(budget), writes_(writes) {}
  std::unique_ptr<Disk> open(const fs::path& source) const override { return hostDisks().open(source); }
  ImageIdentity identify(const fs::path& image) const override { return hostDisks().identify(image); }
  std::unique_ptr<Disk> openForWriting(const fs::path& source, std::string& problem) const override {
    host::WritableOpened opened = host::openWritableImage(source);
    if (opened.status != host::WritableStatus::opened) {
      problem = "is not opened";
      return nullptr;
    }
    auto store = std::make_unique<Store>(std::move(opened.image), budget_, writes_);
    const fat::ImageLayout layout = fat::findVolume(*store);
    const std::optional<int> partition = layout.partition ? std::optional<int>(*layout.partition + 1) : std::nullopt;
    return openWritableFatImageDisk(std::move(store), layout.extent, {source, partition}, problem);
  }

 private:
  class Store final : public fat::ByteStore {
   public:
    Store(std::unique_ptr<host::WritableImage> image, std::size_t budget, std::size_t& writes)
        : image_(std::move(image)), budget_(budget), writes_(writes) {}
    std::uint64_t size() const override { return image_->size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return image_->readAt(offset, out); }
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
      if (writes_ >= budget_) return false;
      ++writes_;
      return image_->writeAt(offset, bytes);
    }
    bool flush() override { return image_->flush(); }

   private:
    std::unique_ptr<host::WritableImage> image_;
    std::size_t budget_;
    std::size_t& writes_;
  };
  std::size_t budget_;
  std::size_t& writes_;
};

class WrittenImages : public ::testing::TestWithParam<Made> {};

TEST_P(WrittenImages, TakeTheInstallersWritesAsAFolderDoes) {
  const Made& m = GetParam();
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, m.table, m.start, m.volumeMiB, m.mkfs);
  t.file("old", "an earlier file\r\n");
  mtools("mcopy -i " + quoted(dos) + " " + quoted((t / "old").string()) + " ::EARLIER.TXT");
  const test::Bytes before = test::readBytes(image);
  t.folder("a");
  const test::Bytes archive = test::patterned(700000, 3);
  test::writeBytes(t / "a/QUENVIS1.EXE", archive);
  t.file("a/QV_READ.ME", "read me\r\n");
  t.file("a/QV_FILES.DOC", "files\r\n");
  // A source's time, which COPY keeps: 1994-03-01 12:00:00 here.
  const auto stampIt = [](const fs::path& file) {
    struct tm when {};
    when.tm_year = 94, when.tm_mon = 2, when.tm_mday = 1, when.tm_hour = 12, when.tm_isdst = -1;
    const time_t stamp = std::mktime(&when);
    const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  };

  std::string freeLine;
  {
    ImageRun r(image, t);
    ASSERT_TRUE(r.machine) << r.error;
    EXPECT_EQ(r.machine->disk('C')->writeFault(), DosFault::None);
    DiskServices& s = *r.services;
    s.runCommand("C:");
    EXPECT_EQ(s.makeDirectory("\\QV"), ServiceResult{});
    EXPECT_EQ(s.makeDirectory("\\QV"), ServiceResult{ServiceError::CannotCreateDirectory});
    EXPECT_EQ(s.changeDirectory("\\QV"), ServiceResult{});
    EXPECT_EQ(r.run("COPY A:QV_READ.ME C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
    EXPECT_EQ(r.run("COPY A:QUENVIS1.EXE C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
    // Copied again over itself from another source: replaced.
    stampIt(t.file("a/QV_READ.ME", "read me again\r\n"));
    EXPECT_EQ(r.run("COPY A:QV_READ.ME C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
    EXPECT_EQ(r.run("COPY A:QV_FILES.DOC C:\\QV\\GONE.DOC"), (std::vector<std::string>{"        1 file(s) copied"}));
    EXPECT_EQ(s.deleteFiles("C:\\QV\\*.DOC"), ServiceResult{});
    EXPECT_EQ(s.deleteFiles("C:\\QV\\*.DOC"), ServiceResult{ServiceError::FileNotFound});
    EXPECT_EQ(r.run("COPY C:\\QV\\QV_READ.ME C:\\QV"),
              (std::vector<std::string>{"File cannot be copied onto itself", "        0 file(s) copied"}));
    EXPECT_EQ(test::listingCells(r.console, s, "C:\\QV\\", &freeLine),
              (std::vector<std::string>{"        .   <DIR>", "        ..  <DIR>", "QV_READ .ME", "QUENVIS1.EXE"}));
  }

  // What mtools and fsck.fat read there once the run has ended.
  EXPECT_EQ(freeLine, " " + std::to_string(mdirFree(dos)) + " Bytes free");
  EXPECT_EQ(fsck(image, m.start, t), "clean");
  EXPECT_EQ(mtype(dos, "/QV/QV_READ.ME"), "read me again\r\n");
  EXPECT_TRUE(mtype(dos, "/QV/QUENVIS1.EXE") == std::string(archive.begin(), archive.end()));
  EXPECT_EQ(mtype(dos, "/EARLIER.TXT"), "an earlier file\r\n");
  const std::string attributes = mtools("mattrib -i " + quoted(dos) + " ::/QV/QUENVIS1.EXE");
  EXPECT_EQ(test::trimmedRow(attributes.substr(0, attributes.find("::"))), "  A");
  const std::string listed = mtools("mdir -i " + quoted(dos) + " ::/QV");
  EXPECT_NE(listed.find("QV_READ  ME         15 1994-03-01  12:00"), std::string::npos) << listed;
  // The directory's own time is the clock's.
  const host::LocalTime now = host::localTimeNow();
  char today[16];
  std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.year, now.month, now.day);
  EXPECT_NE(mtools("mdir -i " + quoted(dos) + " ::/").find(std::string("QV           <DIR>     ") + today),
            std::string::npos);
  // Nothing outside the volume changed: the partition table and what
  // follows the volume.
  const test::Bytes after = test::readBytes(image);
  const std::size_t from = std::size_t{m.start} * 512;
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(from + 512), after.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Made, WrittenImages,
    ::testing::Values(kPartitionedFat16, Made{"FAT12 partition", "start=63, type=01", 63, 8, "-F 12 -s 4"},
                      Made{"bare FAT16 volume", "", 0, 24, "-F 16"}, Made{"bare FAT12 volume", "", 0, 6, "-F 12"}),
    [](const ::testing::TestParamInfo<Made>& info) { return "disk" + std::to_string(info.index); });

// An image with room for a few clusters: a file that fills the last one is
// copied; one byte more is "Insufficient disk space", with nothing left.
TEST(WrittenImages, FullToTheLastClusterAndNoFurther) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16, "-F 16 -s 4");
  // mtools fills it up to 3 clusters of 2 KB.
  const std::uint64_t filler = mdirFree(dos) - 3 * 2048;
  test::writeBytes(t / "filler", test::patterned(filler, 1));
  mtools("mcopy -i " + quoted(dos) + " " + quoted((t / "filler").string()) + " ::FILLER.DAT");
  ASSERT_EQ(mdirFree(dos), 3u * 2048);
  t.folder("a");
  test::writeBytes(t / "a/EXACT.DAT", test::patterned(3 * 2048, 2));
  test::writeBytes(t / "a/ONEMORE.DAT", test::patterned(3 * 2048 + 1, 3));
  test::writeBytes(t / "a/ONE.BYT", test::Bytes{1});
  {
    ImageRun r(image, t);
    ASSERT_TRUE(r.machine) << r.error;
    const std::vector<std::string> full{"Insufficient disk space", "        0 file(s) copied"};
    EXPECT_EQ(r.run("COPY A:ONEMORE.DAT C:\\"), full);
    EXPECT_EQ(r.machine->freeBytes('C'), 3u * 2048);
    EXPECT_EQ(r.run("COPY A:EXACT.DAT C:\\"), (std::vector<std::string>{"        1 file(s) copied"}));
    EXPECT_EQ(r.machine->freeBytes('C'), 0u);
    EXPECT_EQ(r.run("COPY A:ONE.BYT C:\\"), full);
    EXPECT_EQ(r.services->makeDirectory("C:\\QV"), ServiceResult{ServiceError::CannotCreateDirectory});
  }
  EXPECT_EQ(fsck(image, 2048, t), "clean");
  const std::string root = mtools("mdir -b -i " + quoted(dos) + " ::/");
  EXPECT_EQ(root.find("ONE"), std::string::npos) << root;
  EXPECT_EQ(mdirFree(dos), 0u);
}

// The root directory's fixed entries all taken: no directory, no file more,
// as DOS tells it.
TEST(WrittenImages, RootDirectoryFull) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16, "-F 16 -r 16");
  // As many files as the root holds entries (mkfs.fat gives it a sector's
  // worth at least).
  const test::Bytes made = test::readBytes(image);
  const std::uint16_t entries = fat::le16(std::span(made).subspan(2048 * 512, 512), 0x11);
  std::string files;
  for (int i = 0; i < entries; ++i) files += " " + quoted(t.file("f/F" + std::to_string(i) + ".TXT", "x").string());
  mtools("mcopy -i " + quoted(dos) + files + " ::");
  t.file("a/NEW.TXT", "new");
  {
    ImageRun r(image, t);
    ASSERT_TRUE(r.machine) << r.error;
    EXPECT_EQ(r.services->makeDirectory("C:\\QV"), ServiceResult{ServiceError::CannotCreateDirectory});
    EXPECT_EQ(r.run("COPY A:NEW.TXT C:\\"),
              (std::vector<std::string>{"File creation error", "        0 file(s) copied"}));
    // Deleting makes room again.
    EXPECT_EQ(r.services->deleteFiles("C:\\F3.TXT"), ServiceResult{});
    EXPECT_EQ(r.run("COPY A:NEW.TXT C:\\"), (std::vector<std::string>{"        1 file(s) copied"}));
  }
  EXPECT_EQ(fsck(image, 2048, t), "clean");
}

// Whatever cannot be written safely is refused at start, naming the image
// and saying why; an image nobody may write is write-protected, as DOS
// tells it.
TEST(WrittenImages, WhatCannotBeWrittenSafelyIsRefusedAtStart) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  test::makeHardDisk(image, "start=2048, type=06", 2048, 16, "-F 16 -s 4");
  const std::string dos = image.string() + "@@1M";
  t.file("big", std::string(20000, 'b'));
  mtools("mcopy -i " + quoted(dos) + " " + quoted((t / "big").string()) + " ::BIG.DAT");
  const test::Bytes good = test::readBytes(image);
  // Where the first FAT lies, and the first cluster of BIG.DAT.
  const std::span<const std::uint8_t> boot = std::span(good).subspan(2048 * 512, 512);
  const std::size_t fat = 2048 * 512 + std::size_t{fat::le16(boot, 0x0E)} * 512;
  const std::size_t root = fat + std::size_t{boot[0x10]} * fat::le16(boot, 0x16) * 512;
  std::size_t entry = root;
  while (!std::equal(good.begin() + static_cast<std::ptrdiff_t>(entry),
                     good.begin() + static_cast<std::ptrdiff_t>(entry) + 11, "BIG     DAT"))
    entry += 32;
  const std::uint16_t big = fat::le16(good, entry + 26);
  struct Case {
    const char* what;
    std::function<void(test::Bytes&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"a chain into a free cluster", [&](test::Bytes& b) { fat::put16(b, fat + 2 * (big + 4u), 0); },
       "is damaged (the cluster chain of \\BIG.DAT runs into a free cluster), and a write could damage its files"},
      {"a chain that loops",
       [&](test::Bytes& b) { fat::put16(b, fat + 2 * (big + 5u), static_cast<std::uint16_t>(big + 1)); },
       "is damaged (the cluster chain of \\BIG.DAT loops)"},
      {"cut short inside its partition", [](test::Bytes& b) { b.resize(b.size() - 4096); },
       "is cut short: its partition 1 ends at byte 17825792, past the end of the image at byte 17821696"},
      {"cut short before its partition", [](test::Bytes& b) { b.resize(2048 * 512); },
       "is cut short: it holds a DOS partition (type 06) that starts past the end of the image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Bytes bad = good;
    c.damage(bad);
    test::writeBytes(image, bad);
    ImageRun r(image, t);
    EXPECT_FALSE(r.machine);
    EXPECT_NE(r.error.find("the image " + image.string() + " (DOSDRIVE_C) of drive C: " + c.says), std::string::npos)
        << r.error;
    EXPECT_EQ(test::readBytes(image), bad);
  }

  // Another program holds it: refused while it does.
  test::writeBytes(image, good);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(image.c_str(), O_RDWR);
    const char ok = fd >= 0 && ::lockf(fd, F_TLOCK, 0) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  {
    ImageRun r(image, t);
    EXPECT_FALSE(r.machine);
    EXPECT_NE(r.error.find("is in use by another program"), std::string::npos) << r.error;
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // While one run holds it, a second is refused.
  {
    ImageRun first(image, t);
    ASSERT_TRUE(first.machine) << first.error;
    ImageRun second(image, t);
    EXPECT_FALSE(second.machine);
  }

  // Nobody may write it: write-protected.
  fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  t.file("a/NEW.TXT", "new");
  ImageRun r(image, t);
  ASSERT_TRUE(r.machine) << r.error;
  EXPECT_EQ(r.run("COPY A:NEW.TXT C:\\"),
            (std::vector<std::string>{"Write protect error writing drive C", "        0 file(s) copied"}));
  EXPECT_EQ(test::readBytes(image), good);
}

// The host's disk fills at any write of an installation's steps (a new
// directory, new files, a replaced one, a deleted one): the run says so,
// through a step that fails or the last writes at its end, never as a
// success; the files that were there keep their bytes (a replaced one its
// old or its new ones, a deleted one its old ones or gone), a new one is
// whole or not there, and fsck.fat finds at worst lost clusters.
TEST(WrittenImages, AHostDiskThatFillsIsToldAndLeavesEveryEarlierFileWhole) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16, "-F 16 -s 4");
  const std::string i = "-i " + quoted(dos) + " ";
  const std::map<std::string, test::Bytes> earlier{{"AUTOEXEC.BAT", {'@', 'E', 'C', 'H', 'O', '\r', '\n'}},
                                                   {"DOS/COMMAND.COM", test::patterned(30000, 1)},
                                                   {"OLD.DAT", test::patterned(5000, 2)},
                                                   {"GONE.TXT", test::patterned(300, 3)}};
  mtools("mmd " + i + "::DOS");
  for (const auto& [name, bytes] : earlier) {
    test::writeBytes(t / "earlier", bytes);
    mtools("mcopy " + i + quoted((t / "earlier").string()) + " ::" + name);
  }
  const std::map<std::string, test::Bytes> made{{"NEW1.DAT", test::patterned(9000, 4)},
                                                {"NEW2.DAT", test::patterned(100, 5)},
                                                {"NEW3.DAT", test::patterned(8193, 6)}};
  t.folder("a");
  for (const auto& [name, bytes] : made) test::writeBytes(t / "a" / name, bytes);
  const test::Bytes replacement = test::patterned(7000, 7);
  test::writeBytes(t / "a/OLD.DAT", replacement);
  const test::Bytes start = test::readBytes(image);
  const auto asText = [](const test::Bytes& b) { return std::string(b.begin(), b.end()); };

  // The steps on a fresh copy of the image; true when every one of them,
  // and the end, said it went well.
  const auto install = [&](std::size_t budget, std::size_t& writes) {
    test::writeBytes(image, start);
    writes = 0;
    FillingHost host(budget, writes);
    ImageRun r(image, t, host);
    EXPECT_TRUE(r.machine) << r.error;
    if (!r.machine) return false;
    bool well = r.services->makeDirectory("C:\\QV") == ServiceResult{};
    well &= r.run("COPY A:NEW*.DAT C:\\QV") ==
            std::vector<std::string>{"A:NEW1.DAT", "A:NEW2.DAT", "A:NEW3.DAT", "        3 file(s) copied"};
    well &= r.run("COPY A:OLD.DAT C:\\") == std::vector<std::string>{"        1 file(s) copied"};
    well &= r.services->deleteFiles("C:\\GONE.TXT") == ServiceResult{};
    well &= r.machine->finishWrites().empty();
    return well;
  };
  std::size_t all = 0;
  ASSERT_TRUE(install(std::numeric_limits<std::size_t>::max(), all));
  EXPECT_EQ(fsck(image, 2048, t), "clean");
  ASSERT_GT(all, 8u);
  for (std::size_t budget = 0; budget < all; ++budget) {
    SCOPED_TRACE("the disk full after " + std::to_string(budget) + " of " + std::to_string(all) + " writes");
    std::size_t writes = 0;
    EXPECT_FALSE(install(budget, writes));
    EXPECT_EQ(fsckBeyondLostClusters(image, 2048, t), "");
    EXPECT_EQ(mtypeIfThere(dos, "AUTOEXEC.BAT"), asText(earlier.at("AUTOEXEC.BAT")));
    EXPECT_EQ(mtypeIfThere(dos, "DOS/COMMAND.COM"), asText(earlier.at("DOS/COMMAND.COM")));
    const std::optional<std::string> old = mtypeIfThere(dos, "OLD.DAT");
    EXPECT_TRUE(old == asText(earlier.at("OLD.DAT")) || old == asText(replacement));
    const std::optional<std::string> gone = mtypeIfThere(dos, "GONE.TXT");
    EXPECT_TRUE(!gone || gone == asText(earlier.at("GONE.TXT")));
    for (const auto& [name, bytes] : made) {
      const std::optional<std::string> now = mtypeIfThere(dos, "QV/" + name);
      EXPECT_TRUE(!now || now == asText(bytes)) << name;
    }
  }
}

// Only the fixed drives an installation may go to, C: to G:, write their
// images; an image on a removable drive or on H: and after is read only.
TEST(WrittenImages, OnlyFixedDrivesCToGWriteTheirImages) {
  test::TempFolder t;
  for (const char* name : {"c.img", "g.img", "h.img", "a1.img", "a2.img"})
    test::makeHardDisk(t / name, "start=2048, type=06", 2048, 16);
  DriveSettings settings;
  settings.drives = {{'A', "DOSDRIVE_A", {(t / "a1.img").string(), (t / "a2.img").string()}, true, {}, {}},
                     {'C', "DOSDRIVE_C", {(t / "c.img").string()}, false, {}, {}},
                     {'G', "DOSDRIVE_G", {(t / "g.img").string()}, false, {}, {}},
                     {'H', "DOSDRIVE_H", {(t / "h.img").string()}, false, {}, {}}};
  std::vector<std::string> problems;
  const std::optional<MachineConfig> config = machineConfigOf(settings, t.path(), {}, hostDisks(), problems);
  ASSERT_TRUE(config) << problems.front();
  std::string error;
  const auto machine = DosMachine::create(*config, hostDisks(), error);
  ASSERT_TRUE(machine) << error;
  EXPECT_EQ(machine->disk('C')->writeFault(), DosFault::None);
  EXPECT_EQ(machine->disk('G')->writeFault(), DosFault::None);
  EXPECT_EQ(machine->disk('H')->writeFault(), DosFault::WriteProtected);
  EXPECT_EQ(machine->disk('A')->writeFault(), DosFault::WriteProtected);
}

// A program started in a directory of the image works in a private host
// copy of it: what it makes, changes and deletes there, subfolders
// included, is in the image afterwards, what it left alone is as it was,
// and the private folder is gone.
TEST(WrittenImages, AProgramWorksInAPrivateCopyWrittenBack) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16);
  for (const char* name : {"keep", "change", "gone", "inner"}) t.file(name, std::string(name) + "\r\n");
  t.file("prog",
         "#!/bin/sh\n"
         "echo made >MADE.TXT; printf changed >CHANGE.TXT; rm GONE.TXT\n"
         "mkdir NEWDIR; echo deep >NEWDIR/DEEP.TXT; rm -r OLDDIR\n"
         "pwd >WHERE.TXT\n");
  const std::string i = "-i " + quoted(dos) + " ";
  mtools("mmd " + i + "::QV ::QV/OLDDIR ::QV/KEEPDIR");
  for (const char* name : {"keep", "change", "gone"})
    mtools("mcopy " + i + quoted((t / name).string()) + " ::QV/" + name + ".TXT");
  mtools("mcopy " + i + quoted((t / "inner").string()) + " ::QV/OLDDIR/INNER.TXT");
  mtools("mcopy " + i + quoted((t / "inner").string()) + " ::QV/KEEPDIR/INNER.TXT");
  mtools("mcopy " + i + quoted((t / "prog").string()) + " ::QV/WORK.COM");
  const std::string keepListing = mtools("mdir -b " + i + "::QV/KEEPDIR");
  const fs::path temporary = t.folder("tmp");
  ::setenv("TMPDIR", temporary.c_str(), 1);
  {
    ImageRun r(image, t);
    ASSERT_TRUE(r.machine) << r.error;
    r.services->runCommand("C:");
    EXPECT_EQ(r.services->changeDirectory("\\QV"), ServiceResult{});
    EXPECT_EQ(r.run("WORK"), std::vector<std::string>{});
  }
  ::unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_EQ(mtype(dos, "/QV/MADE.TXT"), "made\n");
  EXPECT_EQ(mtype(dos, "/QV/CHANGE.TXT"), "changed");
  EXPECT_EQ(mtype(dos, "/QV/KEEP.TXT"), "keep\r\n");
  EXPECT_EQ(mtype(dos, "/QV/NEWDIR/DEEP.TXT"), "deep\n");
  EXPECT_EQ(mtype(dos, "/QV/WHERE.TXT").find(temporary.string()), 0u);
  EXPECT_EQ(mtools("mdir -b " + i + "::QV/KEEPDIR"), keepListing);
  EXPECT_EQ(mtype(dos, "/QV/KEEPDIR/INNER.TXT"), "inner\r\n");
  const std::string qv = mtools("mdir -b " + i + "::QV");
  EXPECT_EQ(qv.find("GONE"), std::string::npos) << qv;
  EXPECT_EQ(qv.find("OLDDIR"), std::string::npos) << qv;
  EXPECT_EQ(fsck(image, 2048, t), "clean");
}

// A program that leaves links in its folder (to a host file, to the
// folder itself, a FIFO) puts none of them in the image: no host file it
// names is read, no loop is walked; its plain file is written back.
TEST(WrittenImages, WhatAProgramLinksToStaysOutOfTheImage) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16);
  const fs::path secret = t.file("secret", "not for the image");
  t.file("prog", "#!/bin/sh\nln -s \"$SECRET\" HOST.TXT; ln -s . LOOP; mkfifo PIPE.TXT; echo made >MADE.TXT\n");
  const std::string i = "-i " + quoted(dos) + " ";
  mtools("mmd " + i + "::QV");
  mtools("mcopy " + i + quoted((t / "prog").string()) + " ::QV/WORK.COM");
  const fs::path temporary = t.folder("tmp");
  ::setenv("TMPDIR", temporary.c_str(), 1);
  ::setenv("SECRET", secret.c_str(), 1);
  {
    ImageRun r(image, t);
    ASSERT_TRUE(r.machine) << r.error;
    r.services->runCommand("C:");
    EXPECT_EQ(r.services->changeDirectory("\\QV"), ServiceResult{});
    r.run("WORK");
  }
  ::unsetenv("TMPDIR");
  ::unsetenv("SECRET");
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_EQ(mtype(dos, "/QV/MADE.TXT"), "made\n");
  const std::string qv = mtools("mdir -b " + i + "::QV");
  for (const char* name : {"HOST", "LOOP", "PIPE"}) EXPECT_EQ(qv.find(name), std::string::npos) << qv;
  EXPECT_EQ(fsck(image, 2048, t), "clean");
}

// The copy of a directory is kept for the next program started there, and
// brought in line with what was written meanwhile: a file deleted, another
// put in its place with the same size and time, and on a full disk in the
// very cluster the first one had.
TEST(WrittenImages, TheNextProgramSeesTheDirectoryAsItIsThen) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16);
  const std::string i = "-i " + quoted(dos) + " ";
  t.file("first", "one");
  t.file("other", "other");
  // What it sees goes to a host folder, so that it needs no room on the disk.
  t.file("prog", "#!/bin/sh\ncat A.TXT >>\"$SEEN\"/seen; ls >\"$SEEN\"/list\n");
  mtools("mmd " + i + "::QV");
  mtools("mcopy " + i + quoted((t / "first").string()) + " ::QV/A.TXT");
  mtools("mcopy " + i + quoted((t / "other").string()) + " ::QV/B.TXT");
  mtools("mcopy " + i + quoted((t / "prog").string()) + " ::QV/WORK.COM");
  test::writeBytes(t / "filler", test::Bytes(mdirFree(dos), 'f'));
  mtools("mcopy " + i + quoted((t / "filler").string()) + " ::FILLER.DAT");
  ASSERT_EQ(mdirFree(dos), 0u);
  const fs::path temporary = t.folder("tmp");
  const fs::path seen = t.folder("seen");
  ::setenv("TMPDIR", temporary.c_str(), 1);
  ::setenv("SEEN", seen.c_str(), 1);
  {
    ImageRun r(image, t);
    ASSERT_TRUE(r.machine) << r.error;
    r.services->runCommand("C:");
    EXPECT_EQ(r.services->changeDirectory("\\QV"), ServiceResult{});
    EXPECT_EQ(r.run("WORK"), std::vector<std::string>{});
    EXPECT_EQ(r.services->deleteFiles("C:\\QV\\A.TXT"), ServiceResult{});
    EXPECT_EQ(r.services->deleteFiles("C:\\QV\\B.TXT"), ServiceResult{});
    const fs::path two = t.file("a/A.TXT", "two");
    fs::last_write_time(two, fs::last_write_time(t / "first"));
    EXPECT_EQ(r.run("COPY A:A.TXT C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
    EXPECT_EQ(r.run("WORK"), std::vector<std::string>{});
    // One folder for both runs.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 1);
  }
  ::unsetenv("TMPDIR");
  ::unsetenv("SEEN");
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_EQ(test::readBytes(seen / "seen"), (test::Bytes{'o', 'n', 'e', 't', 'w', 'o'}));
  const test::Bytes list = test::readBytes(seen / "list");
  EXPECT_EQ(std::string(list.begin(), list.end()), "A.TXT\nWORK.COM\n");
  EXPECT_EQ(fsck(image, 2048, t), "clean");
}

}  // namespace
}  // namespace qv
