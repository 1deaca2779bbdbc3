// Whole runs of the installer, as a user makes them, over temporary drives:
// the installation from three diskettes, an upgrade, and runs that meet a
// bad target or a full disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dialogue/exits.h"
#include "disks/fat/fat_image_writer.h"
#include "tests/flow/installation_support.h"

namespace qv::test {
namespace {

// Colour, continue, not upgrading, distribution A:, target C:, \QV, correct.
const std::string kNewInstallAnswers = "\r\r\r\rc\r\r";

std::set<std::string> readMeFiles() { return {kReadMeFiles.begin(), kReadMeFiles.end()}; }

std::set<std::string> expanded(std::set<std::string> names, bool manuals = true) {
  names.insert({"QUENVIS1.OUT", "QUENVIS2.OUT", "QUENVIS3.OUT"});
  if (manuals) names.insert("MANUALS.OUT");
  return names;
}

TEST(FullRun, NewInstallationFromThreeDiskettes) {
  InstallerHarness h;
  const auto disks = h.addRemovableDrive('A', 3);
  h.setHostCwd(disks[0]);
  const fs::path log = h.root() / "runs.log";
  InstallerHarness::putReadMeFiles(disks[0]);
  putRecordingArchive(disks[0], "QUENVIS1.EXE", log);
  putRecordingArchive(disks[1], "QUENVIS2.EXE", log);
  putRecordingArchive(disks[2], "QUENVIS3.EXE", log);
  putRecordingArchive(disks[2], "MANUALS.EXE", log);
  const std::string distribution = treeOf(disks[0]) + treeOf(disks[1]) + treeOf(disks[2]);

  h.console().type(kNewInstallAnswers);
  h.atWait(1, [&](SimulatedConsole& con) {
    EXPECT_EQ(h.row(14), rowWith(9, " PUT DISTRIBUTION DISK # 2 IN DRIVE A: Press any key when ready "));
    h.machine().swapDisk('A');
    con.type(" ");
  });
  h.atWait(2, [&](SimulatedConsole& con) {
    h.machine().swapDisk('A');
    con.type(" \r ");  // disk 3, manuals yes, the end banner
  });
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);

  const fs::path qv = h.driveFolder('C') / "QV";
  EXPECT_EQ(entriesOf(qv), expanded(readMeFiles()));
  EXPECT_EQ(entriesOf(h.driveFolder('C')), std::set<std::string>{"QV"});
  EXPECT_EQ(archivesRun(log), (std::vector<std::string>{"QUENVIS3", "QUENVIS2", "QUENVIS1", "MANUALS"}));
  EXPECT_EQ(treeOf(disks[0]) + treeOf(disks[1]) + treeOf(disks[2]), distribution);
  EXPECT_EQ(h.machine().currentDrive(), 'C');
  EXPECT_EQ(h.machine().currentDirectoryText('C'), "\\QV");
  EXPECT_EQ(h.row(10), rowWith(1, "       Quennoral Vistrak was SUCCESSFULLY installed.  When the program is"));
}

// The files of a disk folder made into a diskette image at the folder's
// place (the drive's disk is then the image).
void makeImageOf(const fs::path& folder, std::uint64_t keepBytes = 0) {
  fat::ImageSpec spec;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string bytes = fileText(entry.path());
    spec.files.push_back(
        fat::imageFileOf({}, entry.path().filename().string(), std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  }
  fat::BuiltImage image = fat::buildImage(spec);
  ASSERT_EQ(image.plan.error, fat::BuildError::none);
  if (keepBytes != 0) image.bytes.resize(keepBytes);  // cut short: what lies beyond is lost
  fs::remove_all(folder);
  InstallerHarness::writeFile(folder, std::string(image.bytes.begin(), image.bytes.end()));
}

// The same installation from three diskette images, started outside every
// drive folder (the machine starts on A:): the same installed tree.
TEST(FullRun, NewInstallationFromThreeImages) {
  InstallerHarness h;
  const auto disks = h.addRemovableDrive('A', 3);
  h.setHostCwd(h.root());
  const fs::path log = h.root() / "runs.log";
  InstallerHarness::putReadMeFiles(disks[0]);
  putRecordingArchive(disks[0], "QUENVIS1.EXE", log);
  putRecordingArchive(disks[1], "QUENVIS2.EXE", log);
  putRecordingArchive(disks[2], "QUENVIS3.EXE", log);
  putRecordingArchive(disks[2], "MANUALS.EXE", log);
  for (const fs::path& disk : disks) makeImageOf(disk);

  h.console().type(kNewInstallAnswers);
  h.atWait(1, [&](SimulatedConsole& con) {
    h.machine().swapDisk('A');
    con.type(" ");
  });
  h.atWait(2, [&](SimulatedConsole& con) {
    h.machine().swapDisk('A');
    con.type(" \r ");
  });
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0) << h.dumpScreen();
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), expanded(readMeFiles()));
  EXPECT_EQ(archivesRun(log), (std::vector<std::string>{"QUENVIS3", "QUENVIS2", "QUENVIS1", "MANUALS"}));
  EXPECT_EQ(h.row(10), rowWith(1, "       Quennoral Vistrak was SUCCESSFULLY installed.  When the program is"));
}

// Disk 2's image is cut short inside its archive: the probe finds the file,
// the copy cannot read it whole and leaves nothing; the run fails.
TEST(FullRun, DamagedSecondImageEndsOnTheFailureLine) {
  InstallerHarness h;
  const auto disks = h.addRemovableDrive('A', 3);
  h.setHostCwd(h.root());
  InstallerHarness::putReadMeFiles(disks[0]);
  InstallerHarness::putArchives(disks[0]);
  fs::rename(disks[0] / "QUENVIS2.EXE", disks[1] / "QUENVIS2.EXE");
  InstallerHarness::writeFile(disks[1] / "QUENVIS2.EXE", std::string(20000, 'x'));
  fs::rename(disks[0] / "QUENVIS3.EXE", disks[2] / "QUENVIS3.EXE");
  fs::rename(disks[0] / "MANUALS.EXE", disks[2] / "MANUALS.EXE");
  makeImageOf(disks[0]);
  makeImageOf(disks[1], 33 * 512 + 4096);  // the system area and 8 of the archive's 40 clusters
  makeImageOf(disks[2]);

  h.console().type(kNewInstallAnswers);
  h.atWait(1, [&](SimulatedConsole& con) {
    h.machine().swapDisk('A');
    con.type(" ");
  });
  h.atWait(2, [&](SimulatedConsole& con) {
    h.machine().swapDisk('A');
    con.type(" \r ");
  });
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1) << h.dumpScreen();
  EXPECT_FALSE(fs::exists(h.driveFolder('C') / "QV" / "QUENVIS2.EXE"));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.row(row).find("SUCCESSFULLY"), std::string::npos) << h.dumpScreen();
  EXPECT_NE(h.dumpScreen().find(kFailureLine), std::string::npos) << h.dumpScreen();
}

TEST(FullRun, UpgradeOfAFoxprunVersionFromOneDirectory) {
  InstallerHarness h;
  const fs::path log = h.root() / "runs.log";
  putRecordingArchives(h.driveFolder('A'), log);
  const fs::path old = h.driveFolder('C') / "MONEY" / "QV";
  for (const char* f : {"FOXPRUN.EXE", "QVMAIN.FOX", "QV.BAT", "QVMAIN.FXP", "READ-ME.TXT"})
    InstallerHarness::writeFile(old / f, "old program");
  for (const char* f : {"CUSTOMER.DBF", "INVOICES.DBF"}) InstallerHarness::writeFile(old / f, "the user's data");

  // Colour, continue, upgrading, A:, C:, money\qv, correct, disks 2 and 3,
  // manuals, the end banner.
  h.console().type("\r\ry\rcmoney\\qv\r\r  \r ");
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  std::set<std::string> expected = expanded(readMeFiles());
  expected.insert({"CUSTOMER.DBF", "INVOICES.DBF"});
  EXPECT_EQ(entriesOf(old), expected);
  EXPECT_EQ(fileText(old / "CUSTOMER.DBF"), "the user's data");
  EXPECT_EQ(h.machine().currentDirectoryText('C'), "\\MONEY\\QV");
}

// A file named QV where the directory should go: the make and the enter are
// refused (menu 3, then 2), the copies must not touch that file, and the run
// cannot report success with nothing installed.
TEST(FullRun, FileInTheWayOfTheTargetIsNeverOverwritten) {
  InstallerHarness h;
  h.putArchives();
  InstallerHarness::writeFile(h.driveFolder('C') / "QV", "someone's file");
  h.console().type(kNewInstallAnswers + "32  \r ");
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fileText(h.driveFolder('C') / "QV"), "someone's file");
  EXPECT_EQ(entriesOf(h.driveFolder('C')), std::set<std::string>{"QV"});
  EXPECT_EQ(h.row(12), rowWith(9, "Unable to locate QUENVIS3.EXE in C:\\QV"));
  EXPECT_EQ(h.row(16), rowWith(18, kFailureLine));
}

// Drive G: does not exist. Directory preparation cannot make it current and
// offers the menu; 1 goes back to the target drive, and C: is then chosen.
// Every drive folder is as it was, apart from the installation on C:.
TEST(FullRun, TargetDriveThatDoesNotExist) {
  InstallerHarness h;
  h.putArchives();
  const std::string distribution = treeOf(h.driveFolder('A'));
  h.console().type(
      "\r\r\r\rg\r\r"
      "1"
      "c\r\r"
      "  \r ");
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCompleted);
  EXPECT_EQ(treeOf(h.driveFolder('A')), distribution);
  EXPECT_EQ(entriesOf(h.root()), (std::set<std::string>{"A", "C"}));
  EXPECT_EQ(entriesOf(h.driveFolder('C')), std::set<std::string>{"QV"});
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), expanded(readMeFiles()));
}

// Runs `body` in a child process and returns its exit code (-1 when a signal
// ended it), so that a limit or another user binds nobody else.
int inChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    int code = 3;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);  // never back into the test runner
  }
  int status = 0;
  if (child == -1 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A target directory the installer may not write to: every copy is refused,
// and the run ends on the missing archive instead of a false success. Folder
// permissions do not bind root, so as root the run is made as nobody.
TEST(FullRun, TargetDirectoryThatCannotBeWritten) {
  InstallerHarness h;
  h.putArchives();
  const fs::path qv = h.driveFolder('C') / "QV";
  fs::create_directories(qv);
  h.console().type(kNewInstallAnswers + "2  \r ");  // \QV exists: put QV there anyway
  h.disk();
  const int code = inChild([&] {
    if (geteuid() == 0) {
      for (const auto& entry : fs::recursive_directory_iterator(h.root()))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
      fs::permissions(h.root(), fs::perms::all, fs::perm_options::add);
    }
    fs::permissions(qv,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    const RunResult r = h.run();
    return r.ended && r.status == 1 && h.row(12) == rowWith(9, "Unable to locate QUENVIS3.EXE in C:\\QV") ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the run did not end on the missing QUENVIS3.EXE";
  EXPECT_EQ(entriesOf(qv), std::set<std::string>{});
}

// The target disk fills up while QUENVIS1.EXE is copied (a file size limit
// stands in for the full disk, in a child process so that it binds nobody
// else): the copy leaves nothing behind, the rest goes on, and the run ends
// on the missing archive before anything is expanded.
TEST(FullRun, FullTargetDiskDuringTheTransfer) {
  InstallerHarness h;
  const fs::path log = h.root() / "runs.log";
  putRecordingArchives(h.driveFolder('A'), log);
  // A big first archive: a script with a long comment.
  const fs::path big = h.driveFolder('A') / "QUENVIS1.EXE";
  InstallerHarness::writeFile(big, fileText(big) + "# " + std::string(256 * 1024, 'x') + "\n");
  fs::permissions(big, fs::perms::owner_all);
  h.console().type(kNewInstallAnswers + "  \r ");
  h.disk();  // the machine is built before the limit

  const int code = inChild([&] {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const RunResult r = h.run();
    return r.ended && r.status == 1 && h.row(12) == rowWith(9, "Unable to locate QUENVIS1.EXE in C:\\QV") ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the run did not end on the missing QUENVIS1.EXE";

  std::set<std::string> copied = readMeFiles();
  copied.insert({"QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"});
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), copied);  // no partial file, no temporary
  EXPECT_FALSE(fs::exists(log));
}

// Choice 1 of the recovery menu goes back to the target drive; the second
// pass starts with no choice pending and installs where it is told.
TEST(FullRun, DifferentNameAfterTheRecoveryMenu) {
  InstallerHarness h;
  h.putArchives();
  fs::create_directories(h.driveFolder('C') / "QV");
  h.console().type(kNewInstallAnswers + "1" + "cnew\\qv\r\r" + "  \r ");
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), std::set<std::string>{});
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "NEW" / "QV"), expanded(readMeFiles()));
  EXPECT_EQ(h.machine().currentDirectoryText('C'), "\\NEW\\QV");
}

// A name entered with a trailing backslash: the copies name it as it is,
// without a second backslash, and the run ends in it.
TEST(FullRun, NameWithATrailingBackslash) {
  InstallerHarness h;
  h.putArchives();
  h.console().type("\r\r\r\rcapp\\\r\r  \r ");
  const RunResult r = h.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "APP"), expanded(readMeFiles()));
  EXPECT_EQ(h.machine().currentDirectoryText('C'), "\\APP");
}

// Every way a run ends, with the exit status a script sees: 0 completed, 1
// failed, 3 ended by the user's own answer.
TEST(FullRun, EveryWayOutHasItsExitStatus) {
  enum Setup { kArchives, kNoArchives, kFirstArchiveOnly, kFailingArchive, kQvExists, kUpgradeWithoutRunTime };
  struct Case {
    const char* way;
    Setup setup;
    std::string keys;
    int status;
  };
  const std::string upgradeAnswers = "\r\ry\rc\r\r";
  const std::vector<Case> cases = {
      {"completed", kArchives, kNewInstallAnswers + "  \r ", kExitCompleted},
      {"Escape at the colour question", kArchives, "\x1b ", kExitCancelled},
      {"N to continue", kArchives, "\rn ", kExitCancelled},
      {"Escape at the upgrade question", kArchives, "\r\r\x1b ", kExitCancelled},
      {"Escape at the distribution drive", kArchives, "\r\r\r\x1b ", kExitCancelled},
      {"Escape at the target drive", kArchives, "\r\r\r\r\x1b ", kExitCancelled},
      {"Escape at the confirmation", kArchives, "\r\r\r\rc\r\x1b ", kExitCancelled},
      {"N to re-enter", kArchives, "\r\r\r\rc\rnn ", kExitCancelled},
      {"Terminate in the directory menu", kQvExists, kNewInstallAnswers + "3 ", kExitCancelled},
      {"Terminate in the locate menu", kArchives, upgradeAnswers + "2 ", kExitCancelled},
      {"Escape at the manuals question", kArchives, kNewInstallAnswers + "  \x1b ", kExitCancelled},
      {"first archive missing", kNoArchives, "\r\r\r\r ", kExitFailed},
      {"disk 2 missing twice", kFirstArchiveOnly, kNewInstallAnswers + "   ", kExitFailed},
      {"no earlier version in the directory", kUpgradeWithoutRunTime, upgradeAnswers + "  ", kExitFailed},
      {"an archive that fails", kFailingArchive, kNewInstallAnswers + "  \r ", kExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    InstallerHarness h;
    if (c.setup != kNoArchives) h.putArchives();
    if (c.setup == kFirstArchiveOnly)
      for (const char* f : {"QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"}) fs::remove(h.driveFolder('A') / f);
    if (c.setup == kFailingArchive) InstallerHarness::putArchive(h.driveFolder('A'), "QUENVIS2.EXE", 1);
    if (c.setup == kQvExists) fs::create_directories(h.driveFolder('C') / "QV");
    if (c.setup == kUpgradeWithoutRunTime) InstallerHarness::writeFile(h.driveFolder('C') / "QV" / "QV.BAT", "old");
    h.console().type(c.keys);
    const RunResult r = h.run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(h.console().waits(), 0) << "the keys did not reach the end banner";
  }
}

// The tree below `root` without the folder `target` (given relative to
// root) and what lies in it: what a run may not have touched.
std::string treeOutside(const fs::path& root, const std::string& target) {
  std::istringstream lines(treeOf(root));
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with(target + "/")) kept += line + "\n";
  return kept;
}

// Drive folders as users have them: a link, one drive inside another. The
// installation lands in the target directory and nowhere else.
TEST(FullRun, DriveFoldersThatAreLinksOrNested) {
  enum Arrangement { kLinkedHardDisk, kHardDiskInsideTheDistribution, kDistributionOnTheHardDisk };
  for (Arrangement arrangement : {kLinkedHardDisk, kHardDiskInsideTheDistribution, kDistributionOnTheHardDisk}) {
    SCOPED_TRACE(arrangement);
    InstallerHarness h;
    h.putArchives();
    std::string target = "C/QV";
    if (arrangement == kLinkedHardDisk) {
      fs::rename(h.driveFolder('C'), h.root() / "REAL");
      fs::create_directory_symlink(h.root() / "REAL", h.driveFolder('C'));
      target = "REAL/QV";
    } else if (arrangement == kHardDiskInsideTheDistribution) {
      h.removeDrive('C');
      h.addDrive('C', h.driveFolder('A') / "HD");
      target = "A/HD/QV";
    } else {
      // The distribution in C:\DIST, started from there: A: is the folder
      // nearest to the start, C: its parent.
      const fs::path dist = h.driveFolder('C') / "DIST";
      fs::rename(h.driveFolder('A'), dist);
      h.removeDrive('A');
      h.addDrive('A', dist);
      h.setHostCwd(dist);
    }
    const std::string before = treeOutside(h.root(), target);
    h.console().type(kNewInstallAnswers + "  \r ");
    const RunResult r = h.run();
    EXPECT_EQ(r.status, kExitCompleted);
    EXPECT_EQ(entriesOf(h.root() / target), expanded(readMeFiles()));
    EXPECT_EQ(treeOutside(h.root(), target), before);
  }
}

// A drive folder removed while the installer waits at the disk-2 prompt:
// the run ends on the failure line, never on the completion screen, and
// nothing is written anywhere but in C:\QV.
TEST(FullRun, DriveFolderRemovedWhileRunning) {
  for (char removed : {'A', 'C'}) {
    SCOPED_TRACE(removed);
    InstallerHarness h;
    h.putArchives();
    h.console().type(kNewInstallAnswers);
    std::string before;
    h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_EQ(h.row(14), rowWith(9, " PUT DISTRIBUTION DISK # 2 IN DRIVE A: Press any key when ready "));
      fs::remove_all(h.driveFolder(removed));
      before = treeOutside(h.root(), "C/QV");
      con.type("  \r ");
    });
    const RunResult r = h.run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, kExitFailed);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.row(row).find("SUCCESSFULLY"), std::string::npos) << row;
    EXPECT_EQ(treeOutside(h.root(), "C/QV"), before);
    if (removed == 'A') {
      EXPECT_EQ(h.row(23).substr(17, 11), kFailureLine.substr(0, 11));  // two checks failed: the door report
      EXPECT_EQ(h.row(21), rowWith(19, "You forgot to close the DOOR on drive A:"));
    } else {
      EXPECT_EQ(h.row(12), rowWith(9, "Unable to locate QUENVIS3.EXE in C:\\QV"));
    }
  }
}

}  // namespace
}  // namespace qv::test
