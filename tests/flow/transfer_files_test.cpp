// The transfer from the distribution disks: the copies, the disk prompts with
// their checks, reports and limit, on a removable drive with a stack of disks.
#include <gtest/gtest.h>

#include "tests/flow/installation_support.h"

namespace qv::test {
namespace {

const std::string kCopied = "        1 file(s) copied";

// Rows 10 to 13 once disk 1 is copied to C:\QV.
Rows diskOneCopied() {
  return with(titlePanel(), {{10, rowWith(9, "Transferring READ FILES from A: to C:\\QV")},
                             {11, rowWith(1, kCopied)},
                             {12, rowWith(9, "Transferring QUENVIS1.EXE from A: to C:\\QV")},
                             {13, rowWith(1, kCopied)}});
}

// A: removable with the stack `slots`: 1 is disk 1, 2 and 3 the other
// distribution disks, 0 an empty folder (a wrong disk), -1 no disk at all.
struct Distribution {
  InstallerHarness h;
  std::vector<fs::path> disks;

  explicit Distribution(const std::vector<int>& slots) {
    std::vector<int> open;
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (slots[i] < 0) open.push_back(static_cast<int>(i) + 1);
    disks = h.addRemovableDrive('A', static_cast<int>(slots.size()), open);
    h.setHostCwd(disks[0]);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] == 1) {
        InstallerHarness::putReadMeFiles(disks[i]);
        InstallerHarness::putArchive(disks[i], "QUENVIS1.EXE");
      }
      if (slots[i] == 2) InstallerHarness::putArchive(disks[i], "QUENVIS2.EXE");
      if (slots[i] == 3) InstallerHarness::putArchive(disks[i], "QUENVIS3.EXE");
    }
    presetRun(h.state(), "\\QV");
  }

  // Directory preparation makes C:\QV, then the transfer runs.
  RunResult run(RecordingDisk* rec = nullptr) {
    return runInstallSteps(
        h,
        [](InstallState& s, Console& c, DiskServices& d) {
          ASSERT_EQ(prepareDirectory(s, c, d), StepOutcome::Continue);
          transferFiles(s, c, d);
        },
        rec);
  }

  // At the nth prompt: the next disk goes in and a key is pressed.
  void swapAndKeyAt(
      int wait, std::function<void()> look = [] {}) {
    h.atWait(wait, [this, look](SimulatedConsole& con) {
      look();
      h.machine().swapDisk('A');
      con.type(" ");
    });
  }
};

TEST(Transfer, GoodDisksTwoAndThreeCopyEveryFileIntoTheTarget) {
  Distribution d({1, 2, 3});
  d.swapAndKeyAt(1, [&] {
    EXPECT_TRUE(d.h.screenShows(with(diskOneCopied(), {{14, rowWith(9, kPrompt2)}, {15, rowWith(9, kHint2)}})));
    EXPECT_TRUE(d.h.regionHas(14, 9, 14, 72, kBg, kFg));
    EXPECT_TRUE(d.h.regionHas(15, 9, 15, 75, kBg, kFg));
    EXPECT_TRUE(d.h.regionHas(14, 73, 14, 80, kFg, kBg));
  });
  d.swapAndKeyAt(2, [&] {
    EXPECT_TRUE(d.h.screenShows(with(diskOneCopied(), {{14, rowWith(9, kPrompt2)},
                                                       {15, rowWith(9, "Transferring QUENVIS2.EXE from A: to C:\\QV")},
                                                       {16, rowWith(1, kCopied)},
                                                       {17, rowWith(9, kPrompt3)},
                                                       {18, rowWith(9, kHint3)}})));
  });
  RecordingDisk rec(d.h.disk(), d.h.console());
  ASSERT_TRUE(d.run(&rec).returned());

  EXPECT_TRUE(d.h.screenShows(with(diskOneCopied(), {{14, rowWith(9, kPrompt2)},
                                                     {15, rowWith(9, "Transferring QUENVIS2.EXE from A: to C:\\QV")},
                                                     {16, rowWith(1, kCopied)},
                                                     {17, rowWith(9, kPrompt3)},
                                                     {18, rowWith(9, "Transferring QUENVIS3.EXE from A: to C:\\QV")},
                                                     {19, rowWith(1, kCopied)}})));
  EXPECT_TRUE(d.h.regionHas(14, 9, 14, 72, kBg, kFg));  // the prompts stay highlighted
  EXPECT_TRUE(d.h.regionHas(15, 1, 16, 80, kFg, kBg));
  EXPECT_TRUE(d.h.regionHas(17, 9, 17, 72, kBg, kFg));

  // The copies name the target as a directory; the lines above do not.
  const std::vector<std::string> copies = {
      "COPY A:QV_FILES.DOC C:\\QV\\", "COPY A:QV_FEATU.DOC C:\\QV\\", "COPY A:QV_READ.ME C:\\QV\\",
      "COPY A:QV_INVOI C:\\QV\\",     "COPY A:QV_LICEN.DOC C:\\QV\\", "COPY A:QUENVIS1.EXE C:\\QV\\",
      "COPY A:QUENVIS2.EXE C:\\QV\\", "COPY A:QUENVIS3.EXE C:\\QV\\",
  };
  std::vector<std::string> runs = rec.callsOf("run ");
  runs.erase(runs.begin());  // the drive switch of directory preparation
  EXPECT_EQ(runs, copies);
  EXPECT_EQ(rec.callsOf("list "), (std::vector<std::string>{"A:QUENVIS2.EXE", "A:QUENVIS3.EXE"}));

  std::set<std::string> expected(kReadMeFiles.begin(), kReadMeFiles.end());
  expected.insert({"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE"});
  const fs::path qv = d.h.driveFolder('C') / "QV";
  EXPECT_EQ(entriesOf(qv), expected);
  EXPECT_EQ(fileText(qv / "QUENVIS2.EXE"), fileText(d.disks[1] / "QUENVIS2.EXE"));
  EXPECT_NE(fs::status(qv / "QUENVIS1.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(d.h.state().fileFound && d.h.state().driveReady);
  EXPECT_EQ(d.h.state().diskLabel, "3");
  EXPECT_EQ(d.h.state().archiveName, "QUENVIS3.EXE");
}

// Two failed checks of disk 2, in each mix of a wrong disk and an open door,
// end the run before a third prompt.
TEST(Transfer, TwoFailedChecksOfDiskTwoEndTheRun) {
  struct Case {
    int first, second;  // 0 wrong disk, -1 door open
  } cases[] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    Distribution d({1, c.first, c.second, 2});
    const Rows firstReport = c.first == 0 ? notFoundReport('2') : kDoorReport;
    const Rows secondReport = c.second == 0 ? notFoundReport('2') : kDoorReport;
    const Rows prompt = with(diskOneCopied(), {{14, rowWith(9, kPrompt2)}, {15, rowWith(9, kHint2)}});
    d.swapAndKeyAt(1);
    d.swapAndKeyAt(2, [&] {
      // The report stays while the prompt is shown again.
      EXPECT_TRUE(d.h.screenShows(with(prompt, firstReport)));
      EXPECT_TRUE(d.h.regionHas(20, 1, 23, 80, kFg, kBg));
    });
    d.h.atWait(3, [](SimulatedConsole& con) { con.type(" "); });  // the end banner
    const RunResult r = d.run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    Rows last = with(diskOneCopied(), {{14, rowWith(9, kPrompt2)}});
    EXPECT_TRUE(d.h.screenShows(withFailureAt(with(last, secondReport), 23)));
    EXPECT_EQ(d.h.state().diskFailures, 2);
    EXPECT_FALSE(fs::exists(d.h.driveFolder('C') / "QV" / "QUENVIS2.EXE"));
  }
}

// One failure of disk 2, then one of disk 3: each disk counts on its own.
TEST(Transfer, OneFailurePerDiskGoesOn) {
  Distribution d({1, 0, 2, -1, 3});
  d.swapAndKeyAt(1);
  d.swapAndKeyAt(2);
  d.swapAndKeyAt(3);
  d.swapAndKeyAt(4, [&] {
    EXPECT_EQ(d.h.row(21), kDoorReport.at(21));
    EXPECT_EQ(d.h.row(17), rowWith(9, kPrompt3));
  });
  ASSERT_TRUE(d.run().returned());
  // A good check erases the report (rows 19 to 22).
  for (int r = 20; r <= 22; ++r) EXPECT_EQ(d.h.row(r), std::string(80, ' ')) << r;
  EXPECT_TRUE(fs::exists(d.h.driveFolder('C') / "QV" / "QUENVIS3.EXE"));
  EXPECT_TRUE(fs::exists(d.h.driveFolder('C') / "QV" / "QUENVIS2.EXE"));
}

// Any key answers a prompt, an extended key too.
TEST(Transfer, ExtendedKeyAnswersThePrompt) {
  Distribution d({1});
  InstallerHarness::putArchive(d.disks[0], "QUENVIS2.EXE");
  InstallerHarness::putArchive(d.disks[0], "QUENVIS3.EXE");
  d.h.console().pressExtended(59);
  d.h.console().pressExtended(72);
  ASSERT_TRUE(d.run().returned());
  EXPECT_TRUE(fs::exists(d.h.driveFolder('C') / "QV" / "QUENVIS3.EXE"));
}

// A name of 34 characters fits behind the read-me line of row 10 but not
// behind the transfer lines of rows 12, 15 and 18. Each piece is fitted by
// itself, so only the name moves to the next row, and the copies still land.
TEST(Transfer, LongDirectoryNameStartsTheNextRowBehindTheShorterLines) {
  const std::string dir = "\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZABCD";
  ASSERT_EQ(dir.size(), 34u);
  InstallerHarness h;
  h.putArchives();
  const fs::path target = h.driveFolder('C') / "ABCDEFGH" / "IJKLMNOP" / "QRSTUVWX" / "YZABCD";
  fs::create_directories(target);
  presetRun(h.state(), dir);
  h.console().type("  ");
  ASSERT_TRUE(runInstallSteps(h, [](InstallState& s, Console& c, DiskServices& d) {
                ASSERT_EQ(prepareDirectory(s, c, d), StepOutcome::Continue);
                transferFiles(s, c, d);
              }).returned());
  EXPECT_TRUE(h.screenShows(with(titlePanel(), {{10, rowWith(9, "Transferring READ FILES from A: to C:" + dir)},
                                                {11, rowWith(1, kCopied)},
                                                {12, rowWith(9, "Transferring QUENVIS1.EXE from A: to C:")},
                                                {13, rowWith(1, dir)},
                                                {14, rowWith(9, kPrompt2)},
                                                {15, rowWith(9, "Transferring QUENVIS2.EXE from A: to C:")},
                                                {16, rowWith(1, dir)},
                                                {17, rowWith(9, kPrompt3)},
                                                {18, rowWith(9, "Transferring QUENVIS3.EXE from A: to C:")},
                                                {19, rowWith(1, dir)},
                                                {20, rowWith(1, kCopied)}})));
  std::set<std::string> expected(kReadMeFiles.begin(), kReadMeFiles.end());
  expected.insert({"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE"});
  EXPECT_EQ(entriesOf(target), expected);
}

// Without the target directory the copies fail and nothing is created: no
// file takes the directory's name.
TEST(Transfer, MissingTargetDirectoryReceivesNothing) {
  InstallerHarness h;
  h.putArchives();
  presetRun(h.state(), "\\QV");
  h.console().type("  ");
  ASSERT_TRUE(
      runInstallSteps(h, [](InstallState& s, Console& c, DiskServices& d) { transferFiles(s, c, d); }).returned());
  EXPECT_EQ(entriesOf(h.driveFolder('C')), std::set<std::string>{});
  EXPECT_EQ(h.row(10), rowWith(9, "Transferring READ FILES from A: to C:\\QV"));
  EXPECT_EQ(h.row(11), rowWith(1, "Path not found"));  // the interpreter says why
}

TEST(Transfer, CopyDestinationNamesTheDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\QV", "C:\\QV\\"}, {"\\MONEY\\QV", "C:\\MONEY\\QV\\"}, {"\\A\\", "C:\\A\\"}, {"\\", "C:\\"}};
  for (const auto& [dir, destination] : cases) {
    InstallState s;
    s.targetDrive = "C:";
    s.installDir = dir;
    EXPECT_EQ(copyDestination(s), destination) << dir;
  }
}

}  // namespace
}  // namespace qv::test
