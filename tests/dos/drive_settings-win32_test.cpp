// Drive settings on Windows: Windows paths, ';' between the disks of a
// removable drive, the default hard disk under %LOCALAPPDATA%, and mount
// lines with Windows paths; every problem names the Windows path. Names in
// any script, paths at any length Windows keeps, and names compared as
// Windows compares them.
#include <windows.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <initializer_list>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "console/shown_quote.h"
#include "disks/host_disks.h"
#include "dos/dos_machine.h"
#include "dos/drive_settings.h"
#include "dos/mount_config.h"
#include "host/host_environment.h"
#include "host/host_paths.h"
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

// A path below `base` of exactly `length` characters, in folders of at
// most 100 characters each.
fs::path pathOfLength(const fs::path& base, std::size_t length) {
  fs::path path = base;
  while (path.native().size() < length) {
    const std::size_t left = length - path.native().size() - 1;
    path /= std::wstring(left > 100 ? 100 : left, L'x');
    if (length - path.native().size() == 1) path /= L"y";  // a folder of its own name after the separator
  }
  return path;
}

std::string text(const fs::path& path) { return host::pathText(path); }

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every folder can be reached whatever script its name is written in, and
// every message names it as Windows shows it.
TEST(DriveSettingsWin32, FoldersNamedInAnyScriptAreReachedAndNamed) {
  test::TempFolder t;
  const fs::path dist = t.path() / host::hostPath("My Dists") / host::hostPath("Distribución é ü 日本語");
  const fs::path target = t.path() / host::hostPath("Ziel ü 目的地 Ωμέγα");
  fs::create_directories(dist);
  fs::create_directories(target);
  const fs::path missing = t.path() / host::hostPath("Пропавший 😀");
  const Environment env{"DOSDRIVE_A=" + text(dist), "DOSDRIVE_C=" + text(target), "DOSDRIVE_D=" + text(missing)};
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(driveSettingsFromEnvironment(env.get()), dist, {}, hostDisks(), problems));
  ASSERT_EQ(problems.size(), 1u) << joined(problems);
  EXPECT_EQ(problems[0],
            "DOSDRIVE_D: the folder " + text(missing) + " does not exist: make it, or name a folder that exists");

  problems.clear();
  const Environment good{"DOSDRIVE_A=" + text(dist), "DOSDRIVE_C=" + text(target)};
  const auto config = machineConfigOf(driveSettingsFromEnvironment(good.get()), dist, {}, hostDisks(), problems);
  ASSERT_TRUE(config) << joined(problems);
  EXPECT_EQ(config->drives[0].disks, std::vector<fs::path>{dist});
  EXPECT_EQ(config->drives[1].disks, std::vector<fs::path>{target});
  std::string error;
  const auto machine = DosMachine::create(*config, hostDisks(), error);
  ASSERT_TRUE(machine) << error;
  EXPECT_EQ(machine->currentDrive(), 'A');
  EXPECT_TRUE(machine->isReady('C'));
}

// cmd keeps the quotes of set DOSDRIVE_A="C:\My Dists": they are no part
// of the folder's name.
TEST(DriveSettingsWin32, QuotesAroundFoldersAreTakenOff) {
  test::TempFolder t;
  const fs::path one = t.folder("My Dists"), two = t.folder("Disk 2"), hd = t.folder("Hard Disk");
  const Environment env{"DOSDRIVE_A=\"" + text(one) + "\";\"" + text(two) + "\"",
                        "DOSDRIVE_B=\"" + text(one) + ";" + text(two) + "\"", "DOSDRIVE_C=\"" + text(hd) + "\""};
  const DriveSettings settings = driveSettingsFromEnvironment(env.get());
  ASSERT_TRUE(settings.problems.empty()) << joined(settings.problems);
  ASSERT_EQ(settings.drives.size(), 3u);
  EXPECT_EQ(settings.drives[0].folders, (std::vector<std::string>{text(one), text(two)}));
  EXPECT_EQ(settings.drives[1].folders, (std::vector<std::string>{text(one), text(two)}));
  EXPECT_EQ(settings.drives[2].folders, std::vector<std::string>{text(hd)});
}

// A value written with the Linux separator of disks gets a hint naming the
// Windows one; a drive letter's colon is no such separator.
TEST(DriveSettingsWin32, TheLinuxSeparatorOfDisksGetsAHint) {
  test::TempFolder t;
  const Environment env{"DOSDRIVE_A=.:..\\DISK2:..\\DISK3", "DOSDRIVE_D=" + text(t / "Missing")};
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(driveSettingsFromEnvironment(env.get()), t.path(), {}, hostDisks(), problems));
  ASSERT_EQ(problems.size(), 2u) << joined(problems);
  EXPECT_EQ(problems[0], "DOSDRIVE_A: the folder " + text(t / ".:..\\DISK2:..\\DISK3") +
                             " does not exist: make it, or name a folder that exists (the disks of a removable drive "
                             "are separated by ';' here, not ':')");
  EXPECT_EQ(problems[1].find("separated"), std::string::npos) << problems[1];
}

// Windows names are one name in any case, the drive letter's too: the
// working directory lies on the drive whose folder holds it however either
// is spelt, the deepest of nested drives.
TEST(DriveSettingsWin32, TheWorkingDirectoryIsFoundOnItsDriveInAnyCase) {
  test::TempFolder t;
  const fs::path dist = t.folder("Dist-Single");
  t.folder("Dist-Single\\Sub\\Deeper");
  const Environment env{"DOSDRIVE_A=" + lowered(text(dist)), "DOSDRIVE_C=" + text(t.folder("hd")),
                        "DOSDRIVE_E=" + lowered(text(dist / "Sub"))};
  for (const auto& [start, drive, dirs] :
       {std::tuple{dist, 'A', std::vector<std::string>{}},
        std::tuple{dist / "SUB" / "deeper", 'E', std::vector<std::string>{"DEEPER"}}}) {
    std::vector<std::string> problems;
    const auto config = machineConfigOf(driveSettingsFromEnvironment(env.get()), start, {}, hostDisks(), problems);
    ASSERT_TRUE(config) << joined(problems);
    std::string error;
    const auto machine = DosMachine::create(*config, hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    EXPECT_EQ(machine->currentDrive(), drive);
    EXPECT_EQ(machine->currentDirectory(drive), dirs);
  }
}

// Drive folders, and the default hard disk made below them, at any length
// Windows keeps; a missing one is named whole.
TEST(DriveSettingsWin32, FoldersAtAnyLengthWindowsKeeps) {
  test::TempFolder t;
  for (const std::size_t length : {259u, 260u, 400u}) {
    SCOPED_TRACE(length);
    const fs::path folder = pathOfLength(t.path() / std::to_wstring(length), length);
    ASSERT_EQ(folder.native().size(), length);
    std::error_code ec;
    ASSERT_EQ(host::pathKind(folder, ec), host::PathKind::Missing);
    const Environment missing{"DOSDRIVE_C=" + text(folder)};
    std::vector<std::string> problems;
    EXPECT_FALSE(machineConfigOf(driveSettingsFromEnvironment(missing.get()), t.path(), {}, hostDisks(), problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "DOSDRIVE_C: the folder " + shown(folder) + " does not exist: make it, or name a folder that exists");

    // The default hard disk there is made on first use, folder by folder.
    const Environment local{"LOCALAPPDATA=" + text(folder)};
    problems.clear();
    const fs::path hardDisk = defaultHardDiskFolder(local.get());
    ASSERT_TRUE(machineConfigOf(DriveSettings{}, t.path(), hardDisk, hostDisks(), problems)) << joined(problems);
    std::string error;
    ASSERT_TRUE(makeFirstUseFolder(hardDisk, error)) << error;
    EXPECT_EQ(host::pathKind(folder / "qv-install" / "C", ec), host::PathKind::Folder);
    const Environment made{"DOSDRIVE_C=" + text(folder)};
    problems.clear();
    EXPECT_TRUE(machineConfigOf(driveSettingsFromEnvironment(made.get()), t.path(), {}, hostDisks(), problems))
        << joined(problems);
  }
}

// A variable whose UTF-16 holds an unpaired surrogate is no text: it is
// refused by its name, never taken for another folder.
TEST(DriveSettingsWin32, AValueWithAnUnpairedSurrogateIsRefusedByName) {
  const wchar_t high[] = {L'C', L':', L'\\', L'D', 0xD800, L'x', 0};
  const wchar_t low[] = {L'C', L':', L'\\', 0xDC01, 0};
  const wchar_t pair[] = {L'C', L':', L'\\', 0xD83D, 0xDE00, 0};
  ASSERT_TRUE(::SetEnvironmentVariableW(L"DOSDRIVE_Q", high));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"DOSDRIVE_R", low));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"DOSDRIVE_S", pair));
  wchar_t local[MAX_PATH];
  const DWORD localLength = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", high));
  const char* const* environment = host::processEnvironment();
  const DriveSettings settings = driveSettingsFromEnvironment(environment);
  const fs::path noHardDisk = defaultHardDiskFolder(environment);
  const host::MissingDataFolder why =
      host::missingDataFolder(environment, [](const fs::path& path) { return shown(path); });
  for (const wchar_t* name : {L"DOSDRIVE_Q", L"DOSDRIVE_R", L"DOSDRIVE_S"}) ::SetEnvironmentVariableW(name, nullptr);
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", localLength > 0 && localLength < MAX_PATH ? local : nullptr);

  ASSERT_EQ(settings.problems.size(), 2u) << joined(settings.problems);
  EXPECT_EQ(settings.problems[0],
            "DOSDRIVE_Q holds an unpaired surrogate (U+D800), which is no character: set it "
            "again to the folder's name as Windows shows it");
  EXPECT_EQ(settings.problems[1].substr(0, 54), "DOSDRIVE_R holds an unpaired surrogate (U+DC01), which");
  ASSERT_EQ(settings.drives.size(), 1u);
  EXPECT_EQ(settings.drives[0].folders, std::vector<std::string>{"C:\\\xF0\x9F\x98\x80"});
  EXPECT_EQ(noHardDisk, fs::path{});
  EXPECT_EQ(why.why, "LOCALAPPDATA holds an unpaired surrogate (U+D800), which is no character");
}

TEST(DriveSettingsWin32, TheDefaultHardDiskIsShownUnderItsVariableInAnyCase) {
  const Environment env{"LOCALAPPDATA=c:\\users\\ann\\appdata\\local"};
  EXPECT_EQ(host::shownFolder("C:\\Users\\Ann\\AppData\\Local\\qv-install\\C", env.get()),
            "%LOCALAPPDATA%\\qv-install\\C");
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
