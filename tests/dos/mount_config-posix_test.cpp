#include "dos/mount_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "console/shown_quote.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/host_disks.h"
#include "dos/dos_machine.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

DriveSettings read(const std::string& text) {
  std::istringstream in(text);
  return driveSettingsFromMounts(in, "dosbox.conf", "/etc/dosbox", "/home/ann");
}

// One [autoexec] line at a time: the drive it sets up, or nothing.
TEST(MountConfig, MountLinesAreTheDriveSettings) {
  struct Case {
    std::string line;
    char letter;
    std::string folder;
    bool removable;
    fs::path base;
  };
  const std::vector<Case> cases = {
      {"mount c ~/dos", 'C', "/home/ann/dos", false, {}},
      {"mount C ~", 'C', "/home/ann", false, {}},
      {"MOUNT c: /srv/dos", 'C', "/srv/dos", false, {}},
      {"@mount d /srv/cd -t cdrom -label QV", 'D', "/srv/cd", false, {}},
      {"mount a /media/floppy -t floppy", 'A', "/media/floppy", true, {}},
      {"mount a -t FLOPPY /media/floppy", 'A', "/media/floppy", true, {}},
      {"mount e \"/srv/my games\" -t dir -freesize 100", 'E', "/srv/my games", false, {}},
      {"mount e /srv/my\" \"games", 'E', "/srv/my games", false, {}},
      {"  mount\tf   dist  -ro\r", 'F', "dist", false, {}},
      {"mount g dist -pr", 'G', "dist", false, "/etc/dosbox"},
      {"mount h ~user/dos -usecd 0 -ioctl", 'H', "~user/dos", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const DriveSettings s = read("[sdl]\nfullscreen=false\n[autoexec]\n" + c.line + "\n");
    ASSERT_TRUE(s.problems.empty()) << s.problems.front();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_EQ(s.drives[0].letter, c.letter);
    EXPECT_EQ(s.drives[0].folders, std::vector<std::string>{c.folder});
    EXPECT_EQ(s.drives[0].removable, c.removable);
    EXPECT_EQ(s.drives[0].base, c.base);
    const auto first = c.line.find_first_not_of(" \t");
    const std::string trimmed = c.line.substr(first, c.line.find_last_not_of(" \t\r") - first + 1);
    // The line as messages quote it: its tabs escaped.
    EXPECT_EQ(s.drives[0].origin, "dosbox.conf line 4 (" + shown(trimmed) + ")");
  }
}

// imgmount lines as the emulator takes them: diskette and CD images make a
// removable drive with a stack of images, a hard-disk image (-t hdd, or no
// -t) a fixed drive; what the emulator would not mount is refused with the
// reason.
TEST(MountConfig, ImgmountLinesAreDrivesOfTheMediumTheyName) {
  struct Case {
    std::string line;
    char letter;
    std::vector<std::string> disks;
    ImageKind images;
    bool removable;
    fs::path base;
  };
  const std::vector<Case> cases = {
      {"imgmount a disk1.img -t floppy", 'A', {"disk1.img"}, ImageKind::Diskette, true, {}},
      {"IMGMOUNT A: d1.img d2.ima ~/d3.img -t FLOPPY",
       'A',
       {"d1.img", "d2.ima", "/home/ann/d3.img"},
       ImageKind::Diskette,
       true,
       {}},
      {"@imgmount b -t floppy \"/srv/my disks/1.img\" -size 512,18,2,80 -fs fat -ro",
       'B',
       {"/srv/my disks/1.img"},
       ImageKind::Diskette,
       true,
       {}},
      {"imgmount a disk1.img -t floppy -pr", 'A', {"disk1.img"}, ImageKind::Diskette, true, "/etc/dosbox"},
      {"imgmount c hdd.img", 'C', {"hdd.img"}, ImageKind::HardDisk, false, {}},
      {"imgmount c hdd.img -t hdd -size 512,63,16,142", 'C', {"hdd.img"}, ImageKind::HardDisk, false, {}},
      {"imgmount d game.iso -t iso", 'D', {"game.iso"}, ImageKind::CdRom, true, {}},
      {"imgmount d cd1.iso cd2.iso -t cdrom -fs iso -ide 2m", 'D', {"cd1.iso", "cd2.iso"}, ImageKind::CdRom, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const DriveSettings s = read("[autoexec]\n" + c.line + "\n");
    ASSERT_TRUE(s.problems.empty()) << s.problems.front();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_EQ(s.drives[0].letter, c.letter);
    EXPECT_EQ(s.drives[0].folders, c.disks);
    EXPECT_EQ(s.drives[0].images, c.images);
    EXPECT_EQ(s.drives[0].removable, c.removable);
    EXPECT_EQ(s.drives[0].base, c.base);
  }

  // A disk the emulator starts from by its number mounts no drive.
  const DriveSettings boot = read("[autoexec]\nmount c /srv\nimgmount 2 hdd.img -t hdd -fs none\nboot -l c\n");
  ASSERT_TRUE(boot.problems.empty()) << boot.problems.front();
  EXPECT_EQ(boot.drives.size(), 1u);

  const std::vector<std::pair<std::string, std::string>> refused = {
      {"imgmount c one.img two.img -t hdd", "a hard disk takes one image"},
      {"imgmount a d.img -t ram", "an image of type ram is not one qv-install can serve (floppy, hdd, iso)"},
      {"imgmount a d.img -t floppy -fs ntfs", "a file system of type ntfs is not one qv-install can read (fat, iso)"},
      {"imgmount c hdd.img -fs none", "-fs none mounts a disk by its number (0 to 3), not by a drive letter"},
      {"imgmount a d.img -t floppy -xyz 1", "the option -xyz is not one qv-install can follow"},
      {"imgmount a -t floppy", "a drive letter and at least one image are needed"},
      {"imgmount 7 d.img -t floppy", "7 is not a drive letter"},
      {"imgmount a d.img -t", "the option -t has no value"},
  };
  for (const auto& [line, reason] : refused) {
    const DriveSettings s = read("[autoexec]\nmount c /srv\n" + line + "\n");
    ASSERT_EQ(s.problems.size(), 1u) << line;
    EXPECT_NE(s.problems[0].find("line 3: " + line + " (" + reason + ")"), std::string::npos) << s.problems[0];
  }
}

// A command one letter away from mount or imgmount would have mounted a
// drive: it is named with the command meant. Other commands are the
// emulator's own and are passed over.
TEST(MountConfig, AMountCommandWithALetterWrongIsNamed) {
  for (const auto& [line, meant] :
       std::vector<std::pair<std::string, std::string>>{{"mout c ~/dos", "mount"},
                                                        {"mountt c ~/dos", "mount"},
                                                        {"MUONT c ~/dos", "mount"},
                                                        {"@moun c ~/dos", "mount"},
                                                        {"imgmout a d.img -t floppy", "imgmount"},
                                                        {"imgmounts a d.img", "imgmount"},
                                                        {"imgmoubt a d.img", "imgmount"}}) {
    const DriveSettings s = read("[autoexec]\nmount a /srv\n" + line + "\n");
    ASSERT_EQ(s.problems.size(), 1u) << line;
    const std::string typed =
        line.substr(line.starts_with('@') ? 1 : 0, line.find(' ') - (line.starts_with('@') ? 1 : 0));
    EXPECT_NE(s.problems[0].find("line 3: " + line + " (" + typed + " is not a command: write " + meant + ")"),
              std::string::npos)
        << s.problems[0];
  }
  for (const std::string line : {"mem", "mixer master 50", "mountain", "mnt c ~", "keyb gr", "imgmake x.img"}) {
    const DriveSettings s = read("[autoexec]\nmount c /srv\n" + line + "\n");
    EXPECT_TRUE(s.problems.empty()) << line << ": " << (s.problems.empty() ? "" : s.problems[0]);
  }
}

// A whole file: the emulator's own commands and other sections are passed
// over; every line that cannot be used is named in one message.
TEST(MountConfig, LinesItCannotUseAreNamedInOneMessage) {
  const DriveSettings s = read(
      "[dosbox]\n"
      "mount x /not/in/autoexec\n"
      "[autoexec]\n"
      "# my games\n"
      "@echo off\n"
      "mount c ~/dos\n"
      "imgmout d game.iso -t iso\n"
      "mount\n"
      "mount -u\n"
      "mount e /srv -t overlay\n"
      "mount c /again\n"
      "mount 1 /srv\n"
      "mount f \"/srv/open\n"
      "mount g /srv -label\n"
      "mount h /srv /more\n"
      "c:\n"
      "cd \\games\n");
  ASSERT_EQ(s.problems.size(), 1u);
  const std::string expected =
      "dosbox.conf: qv-install cannot use these lines of its [autoexec] section:\n"
      "  line 7: imgmout d game.iso -t iso (imgmout is not a command: write imgmount)\n"
      "  line 8: mount (a drive letter and one folder are needed)\n"
      "  line 9: mount -u (-u takes one drive letter)\n"
      "  line 10: mount e /srv -t overlay (a drive of type overlay is not one qv-install can serve (dir, floppy or "
      "cdrom))\n"
      "  line 11: mount c /again (C: is mounted on line 6 already)\n"
      "  line 12: mount 1 /srv (1 is not a drive letter)\n"
      "  line 13: mount f \"/srv/open (a quote is not closed)\n"
      "  line 14: mount g /srv -label (the option -label has no value)\n"
      "  line 15: mount h /srv /more (a drive letter and one folder are needed)\n"
      "mend or remove them: qv-install reads lines such as \"mount c ~/dos\", \"mount a /media/floppy -t floppy\", "
      "\"imgmount a disk1.img disk2.img -t floppy\", \"imgmount c hdd.img -t hdd\" and \"imgmount d game.iso -t iso\"";
  EXPECT_EQ(s.problems[0], expected);
  ASSERT_EQ(s.drives.size(), 1u);  // the one good line
  EXPECT_EQ(s.drives[0].letter, 'C');
}

// `mount -u` unmounts a drive as the emulator does, line after line: the
// letter may be mounted again, and the drive is the last mount's.
TEST(MountConfig, UnmountFollowsTheOrderOfTheLines) {
  struct Case {
    std::string lines;
    std::string drives;  // letter and folder of each drive, in order
  };
  const std::vector<Case> cases = {
      {"mount c /one\nmount -u c\nmount c /two\n", "C /two"},
      {"mount c /one\nmount d /cd\nMOUNT -U C:\n@mount c /two -t dir\n", "D /cd, C /two"},
      {"mount c /one\nmount -u d\n", "C /one"},  // not mounted: nothing to do
      {"mount c /one\nmount -u c\nmount -u c\nmount c /one\n", "C /one"},
      {"mount a /fd -t floppy\nmount -u a\nmount a /fd2 -t floppy\nmount c /hd\n", "A /fd2, C /hd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const DriveSettings s = read("[autoexec]\n" + c.lines);
    ASSERT_TRUE(s.problems.empty()) << s.problems.front();
    std::string drives;
    for (const DriveSetting& d : s.drives)
      drives += (drives.empty() ? "" : ", ") + std::string(1, d.letter) + " " + d.folders[0];
    EXPECT_EQ(drives, c.drives);
  }
  // The drive is named by the line that mounted it last.
  const DriveSettings s = read("[autoexec]\nmount c /one\nmount -u c\nmount c /two\n");
  EXPECT_EQ(s.drives[0].origin, "dosbox.conf line 4 (mount c /two)");
  // Unmounting every drive leaves none; -u with more than a letter is named.
  EXPECT_EQ(read("[autoexec]\nmount c /one\nmount -u c\n").problems,
            std::vector<std::string>{
                "dosbox.conf unmounts every drive its [autoexec] section mounts: leave the drives mounted"});
  const DriveSettings bad = read("[autoexec]\nmount c /one\nmount -u c /two\nmount -u 9\n");
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_NE(bad.problems[0].find("line 3: mount -u c /two (-u takes one drive letter)"), std::string::npos);
  EXPECT_NE(bad.problems[0].find("line 4: mount -u 9 (9 is not a drive letter)"), std::string::npos);
}

TEST(MountConfig, NoMountLineOrNoFileIsAProblem) {
  for (const std::string text : {"", "[autoexec]\nc:\n", "[dosbox]\nmount c /srv\n"}) {
    const DriveSettings s = read(text);
    ASSERT_EQ(s.problems.size(), 1u) << text;
    EXPECT_NE(s.problems[0].find("dosbox.conf has no mount line in an [autoexec] section"), std::string::npos);
  }
  test::TempFolder t;
  ASSERT_EQ(::mkfifo((t / "fifo.conf").c_str(), 0600), 0);
  // What is not a regular file is named as what it is, at once: a named
  // pipe with no writer is not waited for, a device with no end not read.
  const std::pair<fs::path, std::string> files[] = {
      {t / "none.conf", "No such file or directory"},
      {t.path(), "it is a folder"},
      {t / "fifo.conf", "it is a named pipe (FIFO)"},
      {"/dev/zero", "it is a device"},
      {"/dev/urandom", "it is a device"},
  };
  for (const auto& [file, why] : files) {
    const DriveSettings s = driveSettingsFromMountsFile(file, "/home/ann");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0], file.string() + " cannot be read (" + why + "): name the emulator's configuration file");
  }
  // From a file, -pr folders are taken from the file's own folder.
  const fs::path conf = t.file("conf/dosbox.conf", "[autoexec]\nmount c drive-c -pr\n");
  const DriveSettings s = driveSettingsFromMountsFile(conf, "/home/ann");
  ASSERT_TRUE(s.problems.empty());
  EXPECT_EQ(s.drives[0].base, t / "conf");
}

// An image named in another case than its file's, on a host that tells
// case: the drive's first disk is missing, and that is the cause told first,
// with the file of the other case.
TEST(MountConfig, AnImageNamedInAnotherCaseIsTheCauseToldFirst) {
  test::TempFolder t;
  t.folder("c");
  t.folder("elsewhere");
  const fat::BuiltImage diskette = fat::buildImage(fat::ImageSpec{});
  t.file("disk1.img", std::string(diskette.bytes.begin(), diskette.bytes.end()));
  std::istringstream in("[autoexec]\nimgmount a DISK1.IMG -t floppy -pr\nmount c c -pr\n");
  const DriveSettings s = driveSettingsFromMounts(in, "dosbox.conf", t.path(), {});
  std::vector<std::string> problems;
  const auto config = machineConfigOf(s, t / "elsewhere", {}, hostDisks(), problems);
  ASSERT_TRUE(config) << problems.front();
  std::string error;
  EXPECT_FALSE(DosMachine::create(*config, hostDisks(), error));
  EXPECT_EQ(error, "the first disk of drive A:, " + (t / "DISK1.IMG").string() +
                       " (dosbox.conf line 2 (imgmount a DISK1.IMG -t floppy -pr)), does not exist (there is "
                       "disk1.img: names differ in case here), and the working directory " +
                       (t / "elsewhere").string() +
                       " is on no other drive: name a disk that exists, or start qv-install inside a drive folder");
}

}  // namespace
}  // namespace qv
