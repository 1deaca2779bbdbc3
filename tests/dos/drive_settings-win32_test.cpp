// Drive settings on Windows: Windows paths, ';' between the disks of a
// removable drive, the default hard disk under %LOCALAPPDATA%, and mount
// lines with Windows paths; every problem names the Windows path.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "disks/host_disks.h"
#include "dos/drive_settings.h"
#include "dos/mount_config.h"
#include "host/host_environment.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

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

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST(DriveSettingsWin32, DisksAreSeparatedBySemicolonsAndColonsBelongToThePath) {
  test::TempFolder t;
  const fs::path disk1 = t.folder("Disk 1"), disk2 = t.folder("disk2");
  t.folder("start");
  const Environment env{"DOSDRIVE_A=" + disk1.string() + ";..\\disk2;", "DOSDRIVE_C=" + t.folder("hd").string()};
  const DriveSettings settings = driveSettingsFromEnvironment(env.get());
  ASSERT_TRUE(settings.problems.empty()) << joined(settings.problems);
  std::vector<std::string> problems;
  const auto config = machineConfigOf(settings, t / "start", {}, hostDisks(), problems);
  ASSERT_TRUE(config) << joined(problems);
  ASSERT_EQ(config->drives.size(), 2u);
  EXPECT_TRUE(config->drives[0].removable);
  EXPECT_EQ(config->drives[0].disks,
            (std::vector<fs::path>{disk1, (t / "start" / ".." / "disk2").lexically_normal(), fs::path{}}));
  EXPECT_EQ(config->drives[1].disks, std::vector<fs::path>{t / "hd"});
}

TEST(DriveSettingsWin32, ProblemsNameTheWindowsPathsAndTheSeparator) {
  test::TempFolder t;
  t.file("notes.txt");
  const Environment env{"DOSDRIVE_C=" + (t / "Missing").string(), "DOSDRIVE_D=" + t.folder("hd").string(),
                        "DOSDRIVE_E=", "DOSDRIVE_F=;;"};
  const DriveSettings settings = driveSettingsFromEnvironment(env.get());
  ASSERT_EQ(settings.problems.size(), 2u);
  EXPECT_EQ(settings.problems[0],
            "DOSDRIVE_E is empty: give it a folder, or several separated by ';' for a drive with a stack of disks");
  EXPECT_EQ(settings.problems[1],
            "DOSDRIVE_F=;; names no folder: give it a folder, or several separated by ';' for a "
            "drive with a stack of disks");
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(settings, t.path(), {}, hostDisks(), problems));
  const std::string all = joined(problems);
  EXPECT_NE(all.find("DOSDRIVE_C: the folder " + (t / "Missing").string() + " does not exist"), std::string::npos)
      << all;
}

// Windows names are one name in any case: two drives over one folder are
// found however their settings spell it.
TEST(DriveSettingsWin32, OneFolderSpelledInTwoCasesIsOneFolder) {
  test::TempFolder t;
  const fs::path hd = t.folder("Hard Disk");
  std::string shouted = hd.string();
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Environment env{"DOSDRIVE_C=" + hd.string(), "DOSDRIVE_D=" + shouted};
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(driveSettingsFromEnvironment(env.get()), t.path(), {}, hostDisks(), problems));
  ASSERT_EQ(problems.size(), 1u) << joined(problems);
  EXPECT_NE(problems[0].find("DOSDRIVE_C and DOSDRIVE_D name the same folder"), std::string::npos) << problems[0];
}

TEST(DriveSettingsWin32, TheDefaultHardDiskLiesUnderTheLocalDataFolder) {
  test::TempFolder t;
  const std::string local = t.folder("ann\\AppData\\Local").string();
  EXPECT_EQ(defaultHardDiskFolder(Environment{"LOCALAPPDATA=" + local}.get()), fs::path(local) / "qv-install" / "C");
  // Without LOCALAPPDATA, the profile's own local data folder.
  EXPECT_EQ(defaultHardDiskFolder(Environment{"USERPROFILE=" + (t / "ann").string()}.get()),
            fs::path(local) / "qv-install" / "C");
  EXPECT_EQ(defaultHardDiskFolder(Environment{"LOCALAPPDATA=relative", "USERPROFILE=" + (t / "gone").string()}.get()),
            fs::path{});
  EXPECT_EQ(defaultHardDiskFolder(Environment{}.get()), fs::path{});
  // Row 26 names it as the user knows it.
  const Environment env{"LOCALAPPDATA=C:\\Users\\ann\\AppData\\Local", "USERPROFILE=C:\\Users\\ann"};
  EXPECT_EQ(host::shownFolder("C:\\Users\\ann\\AppData\\Local\\qv-install\\C", env.get()),
            "%LOCALAPPDATA%\\qv-install\\C");
  EXPECT_EQ(host::shownFolder("C:\\Users\\ann\\DOS", env.get()), "%USERPROFILE%\\DOS");
  EXPECT_EQ(host::shownFolder("D:\\DOS", env.get()), "D:\\DOS");
}

TEST(DriveSettingsWin32, MountLinesTakeWindowsPaths) {
  test::TempFolder t;
  const fs::path games = t.folder("DOS Games");
  t.folder("conf\\floppy");
  std::istringstream mounts("[autoexec]\nmount c \"" + games.string() + "\"\nmount a floppy -t floppy\nmount d \"" +
                            (t / "Missing").string() + "\"\n");
  const DriveSettings settings = driveSettingsFromMounts(mounts, "dosbox.conf", t / "conf", {});
  ASSERT_TRUE(settings.problems.empty()) << joined(settings.problems);
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(settings, t.path(), {}, hostDisks(), problems));
  ASSERT_EQ(problems.size(), 1u) << joined(problems);
  EXPECT_NE(problems[0].find((t / "Missing").string()), std::string::npos) << problems[0];
  ASSERT_EQ(settings.drives.size(), 3u);
  for (const DriveSetting& drive : settings.drives) {
    if (drive.letter == 'C') {
      EXPECT_EQ(drive.folders, std::vector<std::string>{games.string()});
    }
  }
}

// A configuration that is no file is named as what it is, at once: a
// device, a named pipe (opening one does not wait for its server to write),
// a folder. Messages show a Windows path as it is, its backslashes single.
TEST(DriveSettingsWin32, AMountFileThatIsNoFileIsNamed) {
  test::TempFolder t;
  const HANDLE pipe =
      ::CreateNamedPipeW(L"\\\\.\\pipe\\qv-mount-test", PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::pair<fs::path, std::string> files[] = {
      {"NUL", "it is a device"},
      {"\\\\.\\pipe\\qv-mount-test", "it is a named pipe"},
      {t.path(), "it is a folder"},
  };
  for (const auto& [file, why] : files) {
    const DriveSettings s = driveSettingsFromMountsFile(file, {});
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0], file.string() + " cannot be read (" + why + "): name the emulator's configuration file");
  }
  ::CloseHandle(pipe);
}

}  // namespace
}  // namespace qv
