#include "dos/drive_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <sstream>

#include "disks/host_disks.h"
#include "dos/dos_machine.h"
#include "dos/mount_config.h"
#include "tests/disks/image_files.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// An environment array as `environ` holds it.
class Environment {
 public:
  Environment(std::initializer_list<std::string> entries) : entries_(entries) {
    for (const std::string& e : entries_) pointers_.push_back(e.c_str());
    pointers_.push_back(nullptr);
  }
  const char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<const char*> pointers_;
};

struct Settled {
  std::optional<MachineConfig> config;
  std::vector<std::string> problems;
};

// The settings of an environment over `start`, with the default hard disk
// at `hardDisk`.
Settled setUp(const Environment& env, const fs::path& start, const fs::path& hardDisk) {
  Settled s;
  const DriveSettings settings = driveSettingsFromEnvironment(env.get());
  s.problems = settings.problems;
  s.config = machineConfigOf(settings, start, hardDisk, hostDisks(), s.problems);
  return s;
}

std::map<char, std::vector<fs::path>> drivesOf(const MachineConfig& config) {
  std::map<char, std::vector<fs::path>> drives;
  for (const DriveConfig& d : config.drives) drives[d.letter] = d.disks;
  return drives;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

class DriveSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.folder("start/dist");
    t.folder("start/hd/SUB");
    t.folder("other");
    t.file("start/notes.txt");
  }
  fs::path start() const { return t / "start"; }
  fs::path hardDisk() const { return t / "data/qv-install/C"; }
  test::TempFolder t;
};

TEST_F(DriveSettingsTest, WithNoSettingAIsTheStartFolderAndCTheDefaultHardDisk) {
  const Settled s = setUp(Environment{"HOME=/nowhere", "PATH=/bin"}, start(), hardDisk());
  ASSERT_TRUE(s.config) << joined(s.problems);
  EXPECT_EQ(drivesOf(*s.config), (std::map<char, std::vector<fs::path>>{{'A', {start()}}, {'C', {hardDisk()}}}));
  EXPECT_TRUE(s.config->drives[1].madeOnFirstUse);
  EXPECT_FALSE(s.config->drives[0].madeOnFirstUse);
  EXPECT_EQ(s.config->hostCwd, start());
}

// Relative folders are taken from the start folder; a DOSDRIVE_C replaces
// the default hard disk, and a set drive replaces the start folder's A:.
TEST_F(DriveSettingsTest, RelativeFoldersAreTakenFromTheStartFolder) {
  const Settled s = setUp(Environment{"DOSDRIVE_A=dist:../other::missing", "DOSDRIVE_C=hd/", "DOSDRIVE_D=hd/SUB"},
                          start(), hardDisk());
  ASSERT_TRUE(s.config) << joined(s.problems);
  EXPECT_EQ(drivesOf(*s.config), (std::map<char, std::vector<fs::path>>{
                                     {'A', {start() / "dist", t / "other", fs::path{}, start() / "missing"}},
                                     {'C', {start() / "hd/"}},
                                     {'D', {start() / "hd/SUB"}}}));  // nested drives are allowed
  EXPECT_TRUE(s.config->drives[0].removable);
  EXPECT_FALSE(s.config->drives[1].madeOnFirstUse);
}

// Every problem at once, each naming its variable and folder.
TEST_F(DriveSettingsTest, EveryProblemIsToldAtOnce) {
  fs::create_directory_symlink(start() / "hd", t / "link-to-hd");
  fs::create_directory_symlink(t / "gone", t / "dangling");
  ASSERT_EQ(::mkfifo((start() / "pipe").c_str(), 0600), 0);
  const Settled s =
      setUp(Environment{"DOSDRIVE_C=missing", "DOSDRIVE_D=pipe", "DOSDRIVE_E=", "DOSDRIVE_F=::", "DOSDRIVE_G=hd",
                        "DOSDRIVE_H=" + (t / "link-to-hd").string(), "DOSDRIVE_I=" + (t / "dangling").string(),
                        "DOSDRIVE_c=hd", "DOSDRIVE_AB=hd", "DOSDRIVE_B=dist:dist/../dist"},
            start(), hardDisk());
  EXPECT_FALSE(s.config);
  const std::vector<std::string> says = {
      "DOSDRIVE_C: the folder " + (start() / "missing").string() + " does not exist",
      "DOSDRIVE_D: " + (start() / "pipe").string() + " is neither a folder nor a disk image",
      "DOSDRIVE_E is empty",
      "DOSDRIVE_F=:: names no folder",
      "DOSDRIVE_G and DOSDRIVE_H name the same folder " + fs::canonical(start() / "hd").string(),
      "DOSDRIVE_I: the folder " + (t / "dangling").string() + " does not exist",
      "DOSDRIVE_c names no drive",
      "DOSDRIVE_AB names no drive",
  };
  const std::string all = joined(s.problems);
  for (const std::string& text : says) EXPECT_NE(all.find(text), std::string::npos) << text << "\nin:\n" << all;
  EXPECT_EQ(s.problems.size(), says.size()) << all;  // a stack may hold one folder twice
}

// A value written with the Windows separator of disks (or a comma) gets a
// hint naming ':'; quotes are characters of a POSIX name like any other.
// A mount line's folder is one folder, and gets none.
TEST_F(DriveSettingsTest, TheWindowsSeparatorOfDisksGetsAHint) {
  const Settled s =
      setUp(Environment{"DOSDRIVE_A=dist;../other", "DOSDRIVE_B=dist,../other", "DOSDRIVE_D=\"dist\"", "DOSDRIVE_E=x"},
            start(), hardDisk());
  EXPECT_FALSE(s.config);
  ASSERT_EQ(s.problems.size(), 4u) << joined(s.problems);
  const std::string hint = " (the disks of a removable drive are separated by ':' here, not '";
  EXPECT_EQ(s.problems[0], "DOSDRIVE_A: the folder " + (start() / "dist;../other").lexically_normal().string() +
                               " does not exist: make it, or name a folder that exists" + hint + ";')");
  EXPECT_NE(s.problems[1].find(hint + ",')"), std::string::npos) << s.problems[1];
  EXPECT_EQ(s.problems[2].find("separated"), std::string::npos) << s.problems[2];
  EXPECT_NE(s.problems[2].find((start() / "\"dist\"").string()), std::string::npos) << s.problems[2];
  EXPECT_EQ(s.problems[3].find("separated"), std::string::npos) << s.problems[3];

  // A mount line names one folder, whatever it holds: no separator of disks
  // to hint at.
  std::istringstream lines("[autoexec]\nmount c dist;../other\nmount d dist,../other\n");
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(driveSettingsFromMounts(lines, "dosbox.conf", start(), {}), start(), hardDisk(),
                               hostDisks(), problems));
  ASSERT_EQ(problems.size(), 2u) << joined(problems);
  EXPECT_EQ(problems[0], "dosbox.conf line 2 (mount c dist;../other): the folder " +
                             (start() / "dist;../other").lexically_normal().string() +
                             " does not exist: make it, or name a folder that exists");
  EXPECT_EQ(problems[1].find("separated"), std::string::npos) << problems[1];
}

// An image is told by its content, whatever its name: a diskette or CD
// image makes its drive removable, even alone, a hard-disk image alone is a
// fixed drive. One image on two drives is a problem.
TEST_F(DriveSettingsTest, ImagesAreToldByTheirContent) {
  test::makeDiskette(start() / "DISK1.IMG");
  test::makeDiskette(start() / "disk2.ima");
  test::makeHardDisk(start() / "hd.img", "start=2048, type=06", 2048, 16);
  test::makeHardDisk(start() / "bare.vhd", "", 0, 16);
  t.file("cd/QUENVIS1.EXE", "one");
  test::makeCdImage(start() / "game.bin", t / "cd");
  Settled s = setUp(Environment{"DOSDRIVE_A=DISK1.IMG:dist:disk2.ima:gone.img", "DOSDRIVE_B=disk2.ima", "DOSDRIVE_C=hd",
                                "DOSDRIVE_D=game.bin", "DOSDRIVE_E=hd.img", "DOSDRIVE_F=bare.vhd"},
                    start(), hardDisk());
  ASSERT_FALSE(s.config);  // A: and B: share disk2.ima
  s = setUp(Environment{"DOSDRIVE_A=DISK1.IMG:dist:disk2.ima:gone.img", "DOSDRIVE_C=hd", "DOSDRIVE_D=game.bin",
                        "DOSDRIVE_E=hd.img", "DOSDRIVE_F=bare.vhd"},
            start(), hardDisk());
  ASSERT_TRUE(s.config) << joined(s.problems);
  std::map<char, bool> removable;
  for (const DriveConfig& d : s.config->drives) removable[d.letter] = d.removable;
  EXPECT_EQ(removable, (std::map<char, bool>{{'A', true}, {'C', false}, {'D', true}, {'E', false}, {'F', false}}));

  s = setUp(Environment{"DOSDRIVE_A=DISK1.IMG", "DOSDRIVE_B=dist:" + (start() / "DISK1.IMG").string()}, start(),
            hardDisk());
  EXPECT_FALSE(s.config);
  ASSERT_EQ(s.problems.size(), 1u) << joined(s.problems);
  EXPECT_EQ(s.problems[0], "DOSDRIVE_A and DOSDRIVE_B name the same image " +
                               fs::canonical(start() / "DISK1.IMG").string() + ": give each drive images of its own");
}

// Every image named is opened and told at start: a file that is no disk
// image is a problem that says what it is; a damaged image of a medium that
// can be told is a disk, whose damage shows when it is read.
TEST_F(DriveSettingsTest, AFileThatIsNoDiskImageIsAProblemThatSaysWhatItIs) {
  test::writeBytes(start() / "dist.zip", test::Bytes{'P', 'K', 3, 4, 20, 0, 0, 0});
  fs::resize_file(start() / "dist.zip", 4096);
  t.file("start/zeros.img", std::string(1474560, '\0'));
  t.file("start/short.img", "IMG");
  t.file("start/notes.txt", "read me\n" + std::string(600, '.'));
  test::makeHardDisk(start() / "fat32.img", "start=2048, type=0c", 2048, 40, "-F 32");
  test::makeHardDisk(start() / "extended.img", "start=2048, type=05", 2048, 16);
  test::writeBytes(start() / "empty-table.img", test::Bytes(512, 0));
  {
    test::Bytes table(512 * 64, 0);
    table[510] = 0x55;
    table[511] = 0xAA;
    test::writeBytes(start() / "empty-table.img", table);
  }
  test::makeDiskette(start() / "cut.img");
  fs::resize_file(start() / "cut.img", 1000);  // its FAT cut short: a damaged diskette
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dist.zip", "is a ZIP archive, not a disk image"},
      {"zeros.img", "holds only zeros, not a disk image"},
      {"short.img", "is 3 bytes long, too short for a disk image"},
      {"notes.txt", "is neither a FAT volume nor an ISO 9660 image"},
      {"fat32.img",
       "is a hard-disk image with a FAT32 partition (type 0C), which DOS does not read: DOS reads no drive of it"},
      {"extended.img",
       "is a hard-disk image with only an extended partition (type 05), no primary one: DOS reads no drive of it"},
      {"empty-table.img", "is a hard-disk image with a partition table without partitions: DOS reads no drive of it"},
  };
  for (const auto& [file, what] : cases) {
    const Settled s = setUp(Environment{"DOSDRIVE_A=" + file + ":dist", "DOSDRIVE_C=hd"}, start(), hardDisk());
    EXPECT_FALSE(s.config) << file;
    EXPECT_EQ(joined(s.problems), "DOSDRIVE_A: " + (start() / file).string() + " " + what +
                                      ": name a diskette, hard-disk or CD image, or a folder\n");
  }
  const Settled damaged = setUp(Environment{"DOSDRIVE_A=cut.img", "DOSDRIVE_C=hd"}, start(), hardDisk());
  EXPECT_TRUE(damaged.config) << joined(damaged.problems);
}

// An imgmount line names the medium of its images: an image of another
// medium is no disk the emulator would mount so.
TEST_F(DriveSettingsTest, AnImageOfAnotherMediumThanItsLineIsAProblem) {
  test::makeDiskette(start() / "disk.img");
  t.file("cd/README.TXT", "cd");
  test::makeCdImage(start() / "game.iso", t / "cd");
  test::makeHardDisk(start() / "hdd.img", "start=2048, type=06", 2048, 16);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"imgmount a game.iso -t floppy", "game.iso is a CD image, not a diskette image: mount it with -t iso"},
      {"imgmount d disk.img -t iso", "disk.img is a diskette image, not a CD image: mount it with -t floppy"},
      {"imgmount d hdd.img -t cdrom", "hdd.img is a hard-disk image, not a CD image: mount it with -t hdd"},
  };
  for (const auto& [line, says] : cases) {
    std::istringstream in("[autoexec]\nmount c hd\n" + line + "\n");
    const DriveSettings settings = driveSettingsFromMounts(in, "dosbox.conf", start(), {});
    std::vector<std::string> problems;
    EXPECT_FALSE(machineConfigOf(settings, start(), hardDisk(), hostDisks(), problems)) << line;
    EXPECT_EQ(joined(problems), "dosbox.conf line 3 (" + line + "): " + (start() / says).string() + "\n");
  }
  // Within the FAT media the line decides: a diskette image as a hard disk
  // is a fixed drive, a hard-disk image as a diskette a removable one.
  std::istringstream in("[autoexec]\nmount c hd\nimgmount e disk.img -t hdd\nimgmount a hdd.img -t floppy\n");
  std::vector<std::string> problems;
  const auto config = machineConfigOf(driveSettingsFromMounts(in, "dosbox.conf", start(), {}), start(), hardDisk(),
                                      hostDisks(), problems);
  ASSERT_TRUE(config) << joined(problems);
  std::map<char, bool> removable;
  for (const DriveConfig& d : config->drives) removable[d.letter] = d.removable;
  EXPECT_EQ(removable, (std::map<char, bool>{{'A', true}, {'C', false}, {'E', false}}));
}

TEST_F(DriveSettingsTest, DefaultHardDiskInTheWayOrSharedIsAProblem) {
  t.file("data/qv-install/C", "a file");
  Settled s = setUp(Environment{"DOSDRIVE_A=dist"}, start(), hardDisk());
  EXPECT_FALSE(s.config);
  ASSERT_EQ(s.problems.size(), 1u);
  EXPECT_EQ(s.problems[0],
            "drive C: (the default hard disk): " + hardDisk().string() + " is not a folder: name a folder");

  // Started in the hard disk's own folder with no setting: A: and C: would
  // be one folder.
  s = setUp(Environment{}, start() / "hd", start() / "hd");
  EXPECT_FALSE(s.config);
  ASSERT_EQ(s.problems.size(), 1u);
  EXPECT_NE(s.problems[0].find("drive A: (the folder qv-install started in) and drive C: (the default hard disk) name "
                               "the same folder"),
            std::string::npos)
      << s.problems[0];
}

TEST(DefaultHardDisk, UnderTheUsersDataFolder) {
  test::TempFolder t;
  const std::string home = t.folder("ann").string();
  EXPECT_EQ(defaultHardDiskFolder(Environment{"HOME=" + home}.get()), home + "/.local/share/qv-install/C");
  EXPECT_EQ(defaultHardDiskFolder(Environment{"HOME=" + home, "XDG_DATA_HOME=/data/ann/"}.get()),
            "/data/ann/qv-install/C");
  // A relative XDG_DATA_HOME is not a data folder: it is ignored.
  EXPECT_EQ(defaultHardDiskFolder(Environment{"XDG_DATA_HOME=data", "HOME=" + home}.get()),
            home + "/.local/share/qv-install/C");
  EXPECT_EQ(defaultHardDiskFolder(Environment{"XDG_DATA_HOME=", "HOME=" + home}.get()),
            home + "/.local/share/qv-install/C");
  // A home folder that does not exist is not made.
  EXPECT_EQ(defaultHardDiskFolder(Environment{"HOME=/nonexistent"}.get()), fs::path{});
  // No HOME: the home folder from the password database.
  EXPECT_FALSE(defaultHardDiskFolder(Environment{}.get()).empty());
}

TEST(DefaultHardDisk, ShownAsTheUserKnowsIt) {
  EXPECT_EQ(homeRelative("/home/ann/.local/share/qv-install/C", "/home/ann"), "~/.local/share/qv-install/C");
  EXPECT_EQ(homeRelative("/home/ann", "/home/ann/"), "~");
  EXPECT_EQ(homeRelative("/home/anna/C", "/home/ann"), "/home/anna/C");
  EXPECT_EQ(homeRelative("/data/C", "/home/ann"), "/data/C");
  EXPECT_EQ(homeRelative("/data/C", ""), "/data/C");
}

// Made on first use, not at start: the folder and every missing folder on
// the way appear when the DOS layer first reaches the drive, each for the
// user alone; folders that exist keep their modes, and a second run finds it.
TEST(DefaultHardDisk, MadeOnFirstUse) {
  test::TempFolder t;
  t.folder("home");
  t.folder("dist");
  fs::permissions(t / "home", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path hd = defaultHardDiskFolder(Environment{"HOME=" + (t / "home").string()}.get());
  const MachineConfig config{{DriveConfig{.letter = 'A', .disks = {t / "dist"}},
                              DriveConfig{.letter = 'C', .disks = {hd}, .madeOnFirstUse = true}},
                             t / "dist"};
  std::string error;
  std::unique_ptr<DosMachine> machine = DosMachine::create(config, hostDisks(), error);
  ASSERT_TRUE(machine) << error;
  machine->statusLine();  // row 26 and the other drives are no use of C:
  machine->isReady('A');
  EXPECT_FALSE(fs::exists(t / "home" / ".local")) << "made before its first use";
  EXPECT_TRUE(machine->isReady('C'));
  EXPECT_TRUE(fs::is_directory(hd));
  EXPECT_EQ(machine->firstUseProblem(), "");
  for (fs::path p = hd; p != t / "home"; p = p.parent_path())
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_all) << p;
  EXPECT_EQ(fs::status(t / "home").permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  machine = DosMachine::create(config, hostDisks(), error);  // the second run finds it
  ASSERT_TRUE(machine) << error;
  EXPECT_TRUE(machine->isReady('C'));
  EXPECT_EQ(machine->firstUseProblem(), "");
}

// A folder that cannot be made: a file on the way is told at start; one
// that goes wrong only when it is made (a folder that turned into a file
// meanwhile) leaves a drive with no disk and a problem naming the folder.
TEST(DefaultHardDisk, ThatCannotBeMade) {
  test::TempFolder t;
  t.folder("dist");
  t.file("blocked");
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf({}, t / "dist", t / "blocked" / "C", hostDisks(), problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "drive C: (the default hard disk): the folder " + (t / "blocked" / "C").string() + " cannot be made, as " +
                (t / "blocked").string() +
                " is not a folder: set DOSDRIVE_C to a folder, or HOME (or XDG_DATA_HOME) to one where it can be made");

  t.folder("later");
  const MachineConfig config{{DriveConfig{.letter = 'A', .disks = {t / "dist"}},
                              DriveConfig{.letter = 'C', .disks = {t / "later" / "C"}, .madeOnFirstUse = true}},
                             t / "dist"};
  std::string error;
  const std::unique_ptr<DosMachine> machine = DosMachine::create(config, hostDisks(), error);
  ASSERT_TRUE(machine) << error;
  fs::remove(t / "later");
  t.file("later");
  EXPECT_FALSE(machine->isReady('C'));
  EXPECT_NE(machine->firstUseProblem().find((t / "later" / "C").string()), std::string::npos)
      << machine->firstUseProblem();
}

// The settings as the machine sees them: the current drive is the one
// holding the start folder, its directory the start folder below its root.
TEST(DriveSettingsMachine, StartFolderChoosesTheCurrentDrive) {
  test::TempFolder t;
  t.folder("disk1");
  t.folder("hd/QV");
  const Environment env{"DOSDRIVE_A=" + (t / "disk1").string() + "::" + (t / "disk3").string(),
                        "DOSDRIVE_C=" + (t / "hd").string()};
  const Settled s = setUp(env, t / "hd/QV", t / "unused");
  ASSERT_TRUE(s.config) << joined(s.problems);
  std::string error;
  const auto machine = DosMachine::create(*s.config, hostDisks(), error);
  ASSERT_TRUE(machine) << error;
  EXPECT_EQ(machine->currentDrive(), 'C');
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV");
  EXPECT_TRUE(machine->isRemovable('A'));
  EXPECT_EQ(machine->diskCount('A'), 3u);
  EXPECT_FALSE(fs::exists(t / "unused"));  // nothing is made before first use
}

}  // namespace
}  // namespace qv
