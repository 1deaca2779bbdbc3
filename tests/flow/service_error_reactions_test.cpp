// The flow's reaction to each failure code of the disk services, at every
// place that looks at a result, on disk services scripted in memory: what
// the user sees, where the failure line stands and where the step goes on.
// The real-folder tests of each step show the same reactions where a folder
// can be made to fail; here every code is given, also those no folder gives.
#include <gtest/gtest.h>

#include "tests/flow/dialogue_screens.h"
#include "tests/flow/installation_support.h"
#include "tests/support/scripted_disk_services.h"

namespace qv::test {
namespace {

// Every table runs over these: the four codes the steps tell apart, a drive
// that does not exist, a file that may not be deleted, and a code the
// installer knows nothing about.
const ServiceResult kFailures[] = {ServiceError::FileNotFound,
                                   ServiceError::DiskNotReady,
                                   ServiceError::CannotCreateDirectory,
                                   ServiceError::PathNotFound,
                                   ServiceError::DeviceUnavailable,
                                   ServiceError::PermissionDenied,
                                   failure(75)};

// A harness whose runs reach scripted disk services; listings are printed.
struct Scripted {
  InstallerHarness h;
  ScriptedDiskServices disk{&h.console()};
  Scripted() { h.useDisk(disk); }
};

const std::string kDiskOneLines[] = {"Transferring READ FILES from A: to C:\\QV",
                                     "Transferring QUENVIS1.EXE from A: to C:\\QV"};

TEST(ServiceErrorReactions, ExpandedCopyProbe) {
  struct Case {
    ServiceResult result;
    bool notice;  // fileFound
    bool driveReady;
  } cases[] = {
      {{}, true, true},
      {ServiceError::FileNotFound, false, true},
      {ServiceError::DiskNotReady, true, false},  // nothing says the copy is not there
      {ServiceError::CannotCreateDirectory, false, true},
      {ServiceError::PathNotFound, false, true},
      {ServiceError::DeviceUnavailable, false, true},
      {ServiceError::PermissionDenied, false, true},
      {failure(75), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.result));
    Scripted s;
    s.disk.script(DiskCall::List, "*", {c.result});
    s.h.console().type("\r");
    s.h.atWait(1, [&](SimulatedConsole& con) {
      // A listing of a found copy was on rows 19 and 20 and is blanked.
      EXPECT_TRUE(s.h.screenShows(c.notice ? with(compressionNotice(), expandedCopyNotice()) : compressionNotice()));
      con.type("\r\r");
    });
    EXPECT_TRUE(s.h.runSteps([](InstallState& st, Console& con, DiskServices& d) { showOpeningScreens(st, con, d); })
                    .returned());
    EXPECT_EQ(s.disk.calls, std::vector<std::string>{"list QVCONVRT.FXP"});
    EXPECT_EQ(s.h.state().fileFound, c.notice);
    EXPECT_EQ(s.h.state().driveReady, c.driveReady);
  }
}

// Every failure ends the run with the same report: there is no retry.
TEST(ServiceErrorReactions, FirstArchiveCheck) {
  const Rows question = with(titlePanel(), {{9, rowWith(10, kDistributionQuestion)}});
  auto run = [](Scripted& s) {
    s.h.state().textBg = 1;
    return s.h.runSteps([](InstallState& st, Console& con, DiskServices& d) { askDistributionDrive(st, con, d); });
  };
  for (ServiceResult result : kFailures) {
    SCOPED_TRACE(testing::PrintToString(result));
    Scripted s;
    s.disk.script(DiskCall::List, "A:QUENVIS1.EXE", {result});
    s.h.console().type("\r");
    s.h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_TRUE(s.h.screenShows(with(question, unableToLocate("A:"))));
      con.type(" ");
    });
    const RunResult r = run(s);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(s.disk.calls, std::vector<std::string>{"list A:QUENVIS1.EXE"});
  }
  Scripted s;
  s.h.console().type("\r");
  ASSERT_TRUE(run(s).returned());
  EXPECT_TRUE(
      s.h.screenShows(with(question, {{10, rowWith(1, "QUENVIS1.EXE")}, {11, rowWith(1, " 1213952 Bytes free")}})));
}

// A failed check of disk 2 or 3 is reported under the prompt, which asks
// again; the second failure of the same disk ends the run on row 23. A drive
// that does not answer gets the door report, every other failure the
// not-found report.
TEST(ServiceErrorReactions, DiskChecksOfTheTransfer) {
  struct Case {
    ServiceResult result;
    bool doorReport;
  } cases[] = {
      {ServiceError::FileNotFound, false},
      {ServiceError::DiskNotReady, true},
      {ServiceError::CannotCreateDirectory, false},
      {ServiceError::PathNotFound, false},
      {ServiceError::DeviceUnavailable, false},
      {ServiceError::PermissionDenied, false},
      {ServiceError::DiskMediaError, false},  // a damaged image: the archive cannot be had
      {failure(75), false},
  };
  for (const char disk : {'2', '3'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "disk " << disk << ", " << c.result);
      Scripted s;
      presetRun(s.h.state(), "\\QV");
      const std::string archive = std::string("QUENVIS") + disk + ".EXE";
      s.disk.script(DiskCall::List, "A:" + archive, {c.result});

      // The transfer starts on a cleared screen here; directory preparation
      // would have left the title panel above.
      Rows screen = {
          {10, rowWith(9, kDiskOneLines[0])}, {12, rowWith(9, kDiskOneLines[1])}, {14, rowWith(9, kPrompt2)}};
      if (disk == '3')
        screen =
            with(screen, {{15, rowWith(9, "Transferring QUENVIS2.EXE from A: to C:\\QV")}, {17, rowWith(9, kPrompt3)}});
      const Rows hint = disk == '2' ? Rows{{15, rowWith(9, kHint2)}} : Rows{{18, rowWith(9, kHint3)}};
      const Rows report = c.doorReport ? kDoorReport : notFoundReport(disk);

      s.h.onEveryWait([](SimulatedConsole& con) { con.type(" "); });
      s.h.atWait(disk == '2' ? 2 : 3, [&](SimulatedConsole& con) {
        EXPECT_TRUE(s.h.screenShows(with(with(screen, hint), report)));  // the prompt asks again
        con.type(" ");
      });
      const RunResult r =
          runInstallSteps(s.h, [](InstallState& st, Console& con, DiskServices& d) { transferFiles(st, con, d); });
      EXPECT_TRUE(r.ended);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(s.h.screenShows(withFailureAt(with(screen, report), 23)));
      EXPECT_EQ(s.h.state().diskFailures, 2);
      std::vector<std::string> checks(2, "A:" + archive);
      if (disk == '3') checks.insert(checks.begin(), "A:QUENVIS2.EXE");
      EXPECT_EQ(s.disk.callsOf("list "), checks);
      // The last copy is the archive of the disk before.
      EXPECT_EQ(s.disk.callsOf("run ").back(), std::string("COPY A:QUENVIS") + char(disk - 1) + ".EXE C:\\QV\\");
    }
  }
}

// Every failure shows the notice; after its key the run goes on without
// manuals and nothing is copied.
TEST(ServiceErrorReactions, ManualsCheck) {
  for (ServiceResult result : kFailures) {
    SCOPED_TRACE(testing::PrintToString(result));
    Scripted s;
    presetRun(s.h.state(), "\\QV");
    s.disk.script(DiskCall::List, "A:MANUALS.EXE", {result});
    s.h.console().type("y");
    s.h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_TRUE(s.h.screenShows(kManualsNotice));
      con.type(" ");
    });
    ASSERT_TRUE(runInstallSteps(s.h, [](InstallState& st, Console& con, DiskServices& d) {
                  offerManuals(st, con, d);
                }).returned());
    EXPECT_TRUE(s.h.screenShows({}));
    EXPECT_FALSE(s.h.state().manualsCopied);
    EXPECT_EQ(s.disk.calls, std::vector<std::string>{"list A:MANUALS.EXE"});
  }
  Scripted s;
  presetRun(s.h.state(), "\\QV");
  s.h.console().type("y");
  ASSERT_TRUE(runInstallSteps(s.h, [](InstallState& st, Console& con, DiskServices& d) {
                offerManuals(st, con, d);
              }).returned());
  EXPECT_TRUE(s.h.screenShows({{20, rowWith(9, "Transferring MANUALS.EXE from A: to C:\\QV")}}));
  EXPECT_TRUE(s.h.state().manualsCopied);
  EXPECT_EQ(s.disk.calls, (std::vector<std::string>{"list A:MANUALS.EXE", "run COPY A:MANUALS.EXE C:\\QV\\"}));
}

// An archive that cannot be seen in the target ends the run before anything
// is expanded or deleted, whatever the failure.
TEST(ServiceErrorReactions, ArchivesPresenceBeforeExpansion) {
  const std::vector<std::string> checks = {"list QUENVIS3.EXE", "list QUENVIS2.EXE", "list QUENVIS1.EXE",
                                           "list MANUALS.EXE"};
  auto run = [](Scripted& s) {
    presetRun(s.h.state(), "\\QV");
    s.h.state().manualsCopied = true;
    return runInstallSteps(s.h, [](InstallState& st, Console& con, DiskServices& d) { extractArchives(st, con, d); });
  };
  for (ServiceResult result : kFailures) {
    SCOPED_TRACE(testing::PrintToString(result));
    Scripted s;
    s.disk.script(DiskCall::List, "QUENVIS1.EXE", {result});
    s.h.console().type(" ");
    const RunResult r = run(s);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(s.h.screenShows(
        withFailureAt(with(titlePanel(), {{12, rowWith(9, "Unable to locate QUENVIS1.EXE in C:\\QV")}}), 16)));
    EXPECT_EQ(s.disk.calls, std::vector<std::string>(checks.begin(), checks.begin() + 3));
  }
  Scripted s;
  ASSERT_TRUE(run(s).returned());
  std::vector<std::string> all = checks;
  all.insert(all.end(), {"run QUENVIS3", "run QUENVIS2", "delete QUENVIS2.EXE", "delete QUENVIS3.EXE", "run QUENVIS1",
                         "delete QUENVIS1.EXE", "run MANUALS", "delete MANUALS.EXE"});
  EXPECT_EQ(s.disk.calls, all);
}

// A refused make of a single-level name shows the message and the menu;
// choice 2 goes on into the directory. In a deeper name every refused make
// passes without a word.
TEST(ServiceErrorReactions, MakeDirectoryOfANewInstallation) {
  for (ServiceResult result : kFailures) {
    SCOPED_TRACE(testing::PrintToString(result));
    {
      Scripted s;
      s.disk.script(DiskCall::MakeDirectory, "*", {result});
      s.h.atWait(1, [&](SimulatedConsole& con) {
        EXPECT_TRUE(
            s.h.screenShows(with(with(titlePanel(), threeChoiceMenu("\\QV")),
                                 {{14, rowWith(9, "The directory \\QV already exists OR could NOT be created.")}})));
        con.type("2");
      });
      const Prepared p = prepare(s.h, "\\QV");
      ASSERT_TRUE(p.run.returned());
      EXPECT_EQ(p.outcome, StepOutcome::Continue);
      EXPECT_TRUE(s.h.screenShows(titlePanel()));
      EXPECT_EQ(s.disk.calls, (std::vector<std::string>{"run C:", "md \\QV", "cd \\QV"}));
    }
    {
      Scripted s;
      s.disk.script(DiskCall::MakeDirectory, "*", {result});
      const Prepared p = prepare(s.h, "\\MONEY\\QV");
      ASSERT_TRUE(p.run.returned());
      EXPECT_EQ(p.outcome, StepOutcome::Continue);
      EXPECT_TRUE(
          s.h.screenShows(with(titlePanel(), {{10, rowWith(9, "Creating directory \\MONEY\\QV on drive C:")}})));
      EXPECT_EQ(s.disk.calls, (std::vector<std::string>{"run C:", "md \\MONEY", "cd \\MONEY", "md QV", "cd QV"}));
    }
  }
}

// A level that cannot be entered shows the menu alone over the screen.
TEST(ServiceErrorReactions, ChangeDirectoryOfANewInstallation) {
  const Rows creating = with(titlePanel(), {{10, rowWith(9, "Creating directory \\QV on drive C:")}});
  for (ServiceResult result : kFailures) {
    SCOPED_TRACE(testing::PrintToString(result));
    Scripted s;
    s.disk.script(DiskCall::ChangeDirectory, "\\QV", {result});
    s.h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_TRUE(s.h.screenShows(with(creating, threeChoiceMenu("\\QV"))));
      con.type("1");
    });
    const Prepared p = prepare(s.h, "\\QV");
    ASSERT_TRUE(p.run.returned());
    EXPECT_EQ(p.outcome, StepOutcome::BackToTargetDrive);
    EXPECT_TRUE(s.h.screenShows(creating));
    EXPECT_EQ(s.disk.calls, (std::vector<std::string>{"run C:", "md \\QV", "cd \\QV"}));
  }
}

// An earlier version's directory that cannot be entered: the message and the
// two-choice menu; nothing is probed there.
TEST(ServiceErrorReactions, ChangeDirectoryOfAnUpgrade) {
  for (ServiceResult result : kFailures) {
    SCOPED_TRACE(testing::PrintToString(result));
    Scripted s;
    s.disk.script(DiskCall::ChangeDirectory, "*", {result});
    s.h.atWait(1, [&](SimulatedConsole& con) {
      EXPECT_TRUE(s.h.screenShows(locateRecoveryMenu("\\OLDQV")));
      con.type("1");
    });
    const Prepared p = prepare(s.h, "\\OLDQV", true);
    ASSERT_TRUE(p.run.returned());
    EXPECT_EQ(p.outcome, StepOutcome::BackToTargetDrive);
    EXPECT_EQ(s.disk.calls, (std::vector<std::string>{"run C:", "cd \\OLDQV"}));
  }
}

// The run-time file probes of an upgrade, scripted as given: either the step
// goes on under the warning box, or the wrong-directory notice ends the run
// on row 14.
struct ProbeCase {
  ServiceResult foxprun;
  ServiceResult foxprort;
  bool notice;
  std::vector<std::string> probes;
};

void expectProbeReaction(const ProbeCase& c) {
  SCOPED_TRACE(testing::Message() << "FOXPRUN.EXE " << c.foxprun << ", FOXPRORT.EXE " << c.foxprort);
  Scripted s;
  s.disk.script(DiskCall::List, "FOXPRUN.EXE", {c.foxprun});
  s.disk.script(DiskCall::List, "FOXPRORT.EXE", {c.foxprort});
  s.h.atWait(1, [&](SimulatedConsole& con) {
    EXPECT_TRUE(s.h.screenShows(wrongDirectoryNotice()));
    con.type("x ");  // the notice's key, then the banner's
  });
  const Prepared p = prepare(s.h, "\\QV", true);
  EXPECT_EQ(s.disk.callsOf("list "), c.probes);
  if (c.notice) {
    EXPECT_TRUE(p.run.ended);
    EXPECT_EQ(p.run.status, 1);
    EXPECT_TRUE(s.h.screenShows(withFailureAt(wrongDirectoryNotice(), 14)));
    return;
  }
  ASSERT_TRUE(p.run.returned());
  EXPECT_EQ(p.outcome, StepOutcome::Continue);
  EXPECT_TRUE(s.h.screenShows(warningBox()));  // a probe's listing is cleared
  EXPECT_EQ(s.h.state().foxprunPresent, c.foxprun.ok());
  EXPECT_TRUE(s.h.state().foxprortPresent);
}

const std::vector<std::string> kFoxprunOnly = {"FOXPRUN.EXE"};
const std::vector<std::string> kBothProbes = {"FOXPRUN.EXE", "FOXPRORT.EXE"};

// Only a plain absence of FOXPRUN.EXE lets the step look for FOXPRORT.EXE.
TEST(ServiceErrorReactions, FoxprunProbeOfAnUpgrade) {
  const ServiceResult found;
  for (const ProbeCase& c : {
           ProbeCase{found, found, false, kFoxprunOnly},
           ProbeCase{ServiceError::FileNotFound, found, false, kBothProbes},
           ProbeCase{ServiceError::DiskNotReady, found, true, kFoxprunOnly},
           ProbeCase{ServiceError::CannotCreateDirectory, found, true, kFoxprunOnly},
           ProbeCase{ServiceError::PathNotFound, found, true, kFoxprunOnly},
           ProbeCase{ServiceError::DeviceUnavailable, found, true, kFoxprunOnly},
           ProbeCase{ServiceError::PermissionDenied, found, true, kFoxprunOnly},
           ProbeCase{failure(75), found, true, kFoxprunOnly},
       })
    expectProbeReaction(c);
}

// Without FOXPRUN.EXE, every failure of the FOXPRORT.EXE probe shows the notice.
TEST(ServiceErrorReactions, FoxprortProbeOfAnUpgrade) {
  expectProbeReaction({ServiceError::FileNotFound, {}, false, kBothProbes});
  for (ServiceResult result : kFailures) expectProbeReaction({ServiceError::FileNotFound, result, true, kBothProbes});
}

}  // namespace
}  // namespace qv::test
