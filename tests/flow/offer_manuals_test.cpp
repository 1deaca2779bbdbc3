// The manuals option: accepted, declined, the archive missing or its drive
// not ready, and the fit rule for a long directory name.
#include <gtest/gtest.h>

#include "dialogue/exits.h"
#include "tests/flow/installation_support.h"

namespace qv::test {
namespace {

const std::string kOffer = "The program documentation may be transfered from A: to C:";
const std::string kAdvice = "If you've already extracted the manuals you should respond `N'";
const std::string kQuestion = "Transfer AND expand the instruction manuals  ( Y or N ) [Y] ";

Rows question(std::string_view dir = "\\QV") {
  return {{20, rowWith(10, kOffer + std::string(dir))}, {21, rowWith(10, kAdvice)}, {22, rowWith(10, kQuestion)}};
}

RunResult offer(InstallerHarness& h, std::string_view dir = "\\QV") {
  presetRun(h.state(), dir);
  fs::create_directories(h.driveFolder('C') / "QV");
  return runInstallSteps(h, [](InstallState& s, Console& c, DiskServices& d) { offerManuals(s, c, d); });
}

TEST(Manuals, AcceptedWithReturnCopiesTheArchive) {
  InstallerHarness h;
  h.putArchives();
  h.atWait(1, [&](SimulatedConsole& con) {
    EXPECT_TRUE(h.screenShows(question()));
    EXPECT_TRUE(h.regionHas(22, 71, 22, 71, kBg, kFg));
    EXPECT_TRUE(h.regionHas(20, 1, 22, 70, kFg, kBg));
    con.pressExtended(59);  // ignored
    con.type("7\r");
  });
  ASSERT_TRUE(offer(h).returned());
  EXPECT_TRUE(h.state().manualsCopied);
  EXPECT_TRUE(h.screenShows(
      {{20, rowWith(9, "Transferring MANUALS.EXE from A: to C:\\QV")}, {21, rowWith(1, "        1 file(s) copied")}}));
  EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), std::set<std::string>{"MANUALS.EXE"});
}

TEST(Manuals, DeclinedChecksAndCopiesNothing) {
  for (const char* answer : {"N", "n"}) {
    InstallerHarness h;
    h.putArchives();
    RecordingDisk rec(h.disk(), h.console());
    h.console().type(answer);
    presetRun(h.state(), "\\QV");
    fs::create_directories(h.driveFolder('C') / "QV");
    ASSERT_TRUE(runInstallSteps(
                    h, [](InstallState& s, Console& c, DiskServices& d) { offerManuals(s, c, d); }, &rec)
                    .returned());
    EXPECT_TRUE(rec.calls.empty()) << answer;
    EXPECT_FALSE(h.state().manualsCopied);
    EXPECT_TRUE(h.screenShows(question()));
    EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), std::set<std::string>{});
  }
}

// A missing archive and an open door both show the notice; nothing is copied.
TEST(Manuals, UnavailableArchiveShowsTheNoticeAndGoesOnWithout) {
  for (bool doorOpen : {false, true}) {
    SCOPED_TRACE(doorOpen ? "door open" : "missing");
    InstallerHarness h;
    if (doorOpen) {
      const auto disks = h.addRemovableDrive('A', 2, {2});
      h.setHostCwd(disks[0]);
      InstallerHarness::putArchives(disks[0]);
    } else {
      h.putArchive(h.driveFolder('A'), "QUENVIS3.EXE");
    }
    h.atWait(1, [&](SimulatedConsole& con) {
      if (doorOpen) h.machine().swapDisk('A');
      con.type("y");
    });
    h.atWait(2, [&](SimulatedConsole& con) {
      EXPECT_TRUE(h.screenShows(kManualsNotice));
      con.type("\x1b");  // any key, Escape too
    });
    ASSERT_TRUE(offer(h).returned());
    EXPECT_FALSE(h.state().manualsCopied);
    EXPECT_FALSE(h.state().fileFound);
    EXPECT_TRUE(h.screenShows({}));  // rows 20 to 23 blank again
    EXPECT_TRUE(h.regionHas(20, 1, 23, 80, kFg, kBg));
    EXPECT_EQ(entriesOf(h.driveFolder('C') / "QV"), std::set<std::string>{});
  }
}

TEST(Manuals, EscapeEndsTheRun) {
  InstallerHarness h;
  h.putArchives();
  h.console().type("\x1b ");
  const RunResult r = offer(h);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, kExitCancelled);
  EXPECT_TRUE(h.screenShows(withFailureAt(question(), 14)));
}

// A name of 15 characters does not fit behind the offer: it starts on row 21
// and the advice covers it from column 10 on.
TEST(Manuals, LongDirectoryNameMovesToTheNextRow) {
  InstallerHarness h;
  h.putArchives();
  h.console().type("n");
  ASSERT_TRUE(offer(h, "\\ABCDEFGH\\IJKLM").returned());
  EXPECT_EQ(h.row(20), rowWith(10, kOffer));
  EXPECT_EQ(h.row(21), rowWith({{1, "\\ABCDEFGH\\IJKLM"}, {10, kAdvice}}));
}

}  // namespace
}  // namespace qv::test
