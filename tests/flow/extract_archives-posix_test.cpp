// Extraction and completion: which archives run, in which order, where and
// on which screen; what is deleted; the completion screen; and the two ways
// an archive ends the run as a failure.
#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "tests/flow/installation_support.h"

namespace qv::test {
namespace {

const std::map<std::string, std::string> kExtractLine = {
    {"QUENVIS3", "Extracting compressed files from QUENVIS3.EXE (FOXPRO RUN)"},
    {"QUENVIS2", "Extracting compressed files from QUENVIS2.EXE (FOXPRO OVL)"},
    {"QUENVIS1", "Extracting compressed files from QUENVIS1.EXE (PRG & DATA)"},
    {"MANUALS", "Extracting compressed files from MANUALS.EXE (MANUAL)"},
};

// C:\QV as the transfer leaves it: the read-me documents and the archives,
// and the current directory.
struct Target {
  InstallerHarness h;
  fs::path dir;
  fs::path log;
  RecordingDisk rec{h.disk(), h.console()};

  explicit Target(bool upgrading = false, bool foxprun = true, bool manuals = true) {
    dir = h.driveFolder('C') / "QV";
    log = h.root() / "runs.log";
    InstallerHarness::putReadMeFiles(dir);
    putRecordingArchives(dir, log);
    presetRun(h.state(), "\\QV", upgrading);
    h.state().foxprunPresent = foxprun;
    h.state().foxprortPresent = true;
    h.state().manualsCopied = manuals;
    h.machine().setCurrentDrive('C');
    EXPECT_TRUE(h.machine().setCurrentDirectory('C', {"QV"}));
  }

  // The extraction, then the completion screen after the current drive and
  // C:'s directory were moved away, so that the final switch shows.
  RunResult run() {
    h.console().type(" ");  // the end banner
    return runInstallSteps(
        h,
        [this](InstallState& s, Console& c, DiskServices& d) {
          extractArchives(s, c, d);
          h.machine().setCurrentDrive('A');
          h.machine().setCurrentDirectory('C', {});
          showCompletion(s, c, d);
        },
        &rec);
  }

  // The screen as each archive started, by its command.
  std::vector<std::pair<std::string, Rows>> archiveScreens() const {
    std::vector<std::pair<std::string, Rows>> out;
    std::size_t run = 0;
    for (const std::string& call : rec.calls) {
      if (!call.starts_with("run ")) continue;
      const std::string command = call.substr(4);
      if (kExtractLine.count(command)) out.emplace_back(command, rec.screensAtRun[run]);
      ++run;
    }
    return out;
  }
};

Rows completionScreen() {
  const std::string rule(61, '\xCD');
  return withBanner({{5, rowWith(8, " \xC9" + rule + "\xBB ")},
                     {6, rowWith(8, " \xBA   YOUR CONFIG.SYS FILE MUST HAVE THE STATEMENTS: FILES=40   \xBA ")},
                     {7, rowWith(8, " \xBA   AND BUFFERS=20.    SEE QV_INSTL.DOC FOR ADDITIONAL INFO   \xBA ")},
                     {8, rowWith(8, " \xC8" + rule + "\xBC ")},
                     {10, rowWith(1, "       Quennoral Vistrak was SUCCESSFULLY installed.  When the program is")},
                     {11, rowWith(1, "       started it will REQUIRE approximately 440K of free RAM(memory) AND")},
                     {12, rowWith(1, "       500K of disk space for TEMPORARY work files. If EITHER of these is")},
                     {13, rowWith(1, "       not available, the results are unpredictable.")},
                     {15, rowWith(1, "       The FIRST time Quennoral Vistrak is started, it will automatically")},
                     {16, rowWith(1, "       activate a  CONFIGURATION menu.  This menu has the options for you")},
                     {17, rowWith(1, "       to personalize the Quennoral Vistrak program for YOUR own use.")},
                     {20, rowWith(14, " To start Quennoral Vistrak type QV at the DOS prompt ")}});
}

TEST(Extraction, NewInstallationExpandsEveryArchiveAndCompletes) {
  Target t;
  const RunResult r = t.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);

  EXPECT_EQ(archivesRun(t.log), (std::vector<std::string>{"QUENVIS3", "QUENVIS2", "QUENVIS1", "MANUALS"}));
  for (const std::string& line : readLines(t.log))
    EXPECT_EQ(line.substr(line.find(' ') + 1), fs::canonical(t.dir).string());
  for (const auto& [command, screen] : t.archiveScreens()) {
    SCOPED_TRACE(command);
    EXPECT_EQ(screen, fullScreen(with(titlePanel(), {{10, rowWith(9, kExtractLine.at(command))}})));
  }
  EXPECT_EQ(t.rec.callsOf("delete "),
            (std::vector<std::string>{"QUENVIS2.EXE", "QUENVIS3.EXE", "QUENVIS1.EXE", "MANUALS.EXE"}));

  std::set<std::string> installed(kReadMeFiles.begin(), kReadMeFiles.end());
  installed.insert({"QUENVIS1.OUT", "QUENVIS2.OUT", "QUENVIS3.OUT", "MANUALS.OUT"});
  EXPECT_EQ(entriesOf(t.dir), installed);

  // The completion screen, cell by cell.
  EXPECT_TRUE(t.h.screenShows(completionScreen()));
  EXPECT_TRUE(t.h.regionHas(5, 8, 8, 72, kBg, kFg));
  EXPECT_TRUE(t.h.regionHas(5, 1, 8, 7, kFg, kBg));
  EXPECT_TRUE(t.h.regionHas(5, 73, 8, 80, kFg, kBg));
  EXPECT_TRUE(t.h.regionHas(9, 1, 19, 80, kFg, kBg));
  EXPECT_TRUE(t.h.regionHas(20, 14, 20, 67, kBg, kFg));
  EXPECT_TRUE(t.h.regionHas(20, 1, 20, 13, kFg, kBg));
  EXPECT_TRUE(t.h.regionHas(20, 68, 21, 80, kFg, kBg));
  EXPECT_TRUE(t.h.regionHas(22, 28, 22, 55, kBg, kFg));
  EXPECT_TRUE(t.h.regionHas(23, 29, 23, 54, kBg, kFg));

  // The DOS prompt stands in the installed application's directory.
  EXPECT_EQ(t.h.machine().currentDrive(), 'C');
  EXPECT_EQ(t.h.machine().currentDirectoryText('C'), "\\QV");
}

TEST(Extraction, ModeAndManualsDecideWhichArchivesRun) {
  struct Case {
    const char* name;
    bool upgrading, foxprun, manuals;
    std::vector<std::string> run;
    std::set<std::string> archivesLeft;
  } cases[] = {
      {"new, no manuals", false, false, false, {"QUENVIS3", "QUENVIS2", "QUENVIS1"}, {"MANUALS.EXE"}},
      {"upgrade with FOXPRUN", true, true, true, {"QUENVIS3", "QUENVIS2", "QUENVIS1", "MANUALS"}, {}},
      {"upgrade without FOXPRUN", true, false, true, {"QUENVIS1", "MANUALS"}, {}},
      {"upgrade without FOXPRUN or manuals", true, false, false, {"QUENVIS1"}, {"MANUALS.EXE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target t(c.upgrading, c.foxprun, c.manuals);
    const RunResult r = t.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(archivesRun(t.log), c.run);
    const Rows panel = c.upgrading ? warningBox() : titlePanel();
    for (const auto& [command, screen] : t.archiveScreens())
      EXPECT_EQ(screen, fullScreen(with(panel, {{10, rowWith(9, kExtractLine.at(command))}}))) << command;
    std::set<std::string> left;
    for (const std::string& name : entriesOf(t.dir))
      if (name.ends_with(".EXE")) left.insert(name);
    EXPECT_EQ(left, c.archivesLeft);  // QUENVIS2/3.EXE go even when they did not run
    EXPECT_TRUE(t.h.screenShows(completionScreen()));
  }
}

// An archive that never arrived: nothing is expanded, nothing is deleted,
// and the run ends as a failure naming the archive.
TEST(Extraction, MissingArchiveEndsTheRunBeforeAnyExpansion) {
  struct Case {
    std::string missing;
    bool manuals;
  } cases[] = {{"QUENVIS2.EXE", false}, {"QUENVIS1.EXE", true}, {"MANUALS.EXE", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    Target t(false, true, c.manuals);
    fs::remove(t.dir / c.missing);
    const std::string before = treeOf(t.h.root());
    const RunResult r = t.run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(t.log));
    EXPECT_EQ(treeOf(t.h.root()), before);
    EXPECT_TRUE(t.h.screenShows(
        withFailureAt(with(titlePanel(), {{12, rowWith(9, "Unable to locate " + c.missing + " in C:\\QV")}}), 16)));
    EXPECT_TRUE(t.h.regionHas(12, 1, 12, 80, kFg, kBg));
  }
}

// An upgrade that keeps its run-time files does not need QUENVIS2.EXE.
TEST(Extraction, ArchivesThatWillNotRunNeedNotBeThere) {
  Target t(true, false, false);
  fs::remove(t.dir / "QUENVIS2.EXE");
  EXPECT_EQ(t.run().status, 0);
  EXPECT_EQ(archivesRun(t.log), std::vector<std::string>{"QUENVIS1"});
}

// An archive that fails while it runs ends the run; what expanded before
// stays, and so does the archive that failed.
TEST(Extraction, ArchiveThatFailsEndsTheRun) {
  struct Case {
    std::string failing;
    std::vector<std::string> run;
    std::set<std::string> archivesLeft;
  } cases[] = {
      {"QUENVIS2.EXE", {"QUENVIS3", "QUENVIS2"}, {"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"}},
      {"QUENVIS1.EXE", {"QUENVIS3", "QUENVIS2", "QUENVIS1"}, {"QUENVIS1.EXE", "MANUALS.EXE"}},
      {"MANUALS.EXE", {"QUENVIS3", "QUENVIS2", "QUENVIS1", "MANUALS"}, {"MANUALS.EXE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    Target t;
    putRecordingArchive(t.dir, c.failing, t.log, 3);
    const RunResult r = t.run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(archivesRun(t.log), c.run);
    std::set<std::string> left;
    for (const std::string& name : entriesOf(t.dir))
      if (name.ends_with(".EXE")) left.insert(name);
    EXPECT_EQ(left, c.archivesLeft);
    // What the archive printed stays, and the report follows it.
    const std::string stem = c.failing.substr(0, c.failing.find('.'));
    EXPECT_TRUE(t.h.screenShows(withFailureAt(with(titlePanel(), {{10, rowWith(9, kExtractLine.at(stem))},
                                                                  {11, rowWith(1, "Expanding " + stem)},
                                                                  {12, rowWith(9, "Unable to expand " + c.failing)}}),
                                              13)));
  }
}

// An archive that prints more than the screen holds before it fails: the
// screen moves up so that its last lines and the report stand above the end
// banner, nothing of them under it.
TEST(Extraction, LongOutputOfAFailedArchiveStaysReadable) {
  Target t;
  std::string script = "#!/bin/sh\n";
  for (int i = 1; i <= 30; ++i) script += "echo 'inflating file " + std::to_string(i) + "'\n";
  script += "echo 'QVMAIN.FXP: damaged data'\nexit 1\n";
  InstallerHarness::writeFile(t.dir / "QUENVIS3.EXE", script);
  fs::permissions(t.dir / "QUENVIS3.EXE", fs::perms::owner_all);
  const RunResult r = t.run();
  EXPECT_EQ(r.status, kExitFailed);
  Rows rows;
  for (int row = 1; row <= 18; ++row) rows[row] = rowWith(1, "inflating file " + std::to_string(row + 12));
  rows[19] = rowWith(1, "QVMAIN.FXP: damaged data");
  rows[20] = rowWith(9, "Unable to expand QUENVIS3.EXE");
  EXPECT_TRUE(t.h.screenShows(withFailureAt(rows, 21)));
}

// An archive that arrived but cannot be started (here: no execute bit) has
// expanded nothing either: the run must not end on the completion screen.
TEST(Extraction, ArchiveThatCannotStartEndsTheRun) {
  Target t;
  fs::permissions(t.dir / "QUENVIS1.EXE", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove);
  const RunResult r = t.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(archivesRun(t.log), (std::vector<std::string>{"QUENVIS3", "QUENVIS2"}));
  EXPECT_TRUE(fs::exists(t.dir / "QUENVIS1.EXE"));
  EXPECT_TRUE(t.h.screenShows(withFailureAt(with(titlePanel(), {{10, rowWith(9, kExtractLine.at("QUENVIS1"))},
                                                                {11, rowWith(1, "Access denied")},
                                                                {12, rowWith(9, "Unable to expand QUENVIS1.EXE")}}),
                                            13)));
}

}  // namespace
}  // namespace qv::test
