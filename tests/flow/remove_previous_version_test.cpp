// The upgrade cleanup: the two pattern lists, applied in the earlier
// version's directory, delete exactly what they match.
#include <gtest/gtest.h>

#include "tests/flow/installation_support.h"

namespace qv::test {
namespace {

// An earlier version's directory with program files, look-alikes that no
// pattern matches, and the user's own data.
const std::vector<std::string> kProgramFiles = {
    "FOXPRUN.EXE", "FOXPRUN.OVL", "QVMAIN.FOX", "QV.FOX",     "QVPRTCDE.DBF", "CONFIG.FX", "QV.BAT",      "QVNAME.TXT",
    "QVRUN.COM",   "READ-ME.TXT", "READ-1",     "QVMAIN.FXP", "QVCKDOOR.BIN", "QVRF.COM",  "FOXUSER.DBF", "FOXUSER.FPT",
};
const std::set<std::string> kSurvivors = {
    "FOXPRORT.EXE", "CUSTOMER.DBF", "READ.ME", "CONFIG.FXP", "QV.BAK", "FOXUSER.IDX", "QVX.FOXY", "qv.bat.orig",
    "QVDATA.FOX",  // a folder
};

void fillEarlierVersion(const fs::path& dir, bool withFoxprun) {
  for (const std::string& f : kProgramFiles)
    if (withFoxprun || !f.starts_with("FOXPRUN")) InstallerHarness::writeFile(dir / f, "old");
  for (const std::string& f : kSurvivors)
    if (f != "QVDATA.FOX") InstallerHarness::writeFile(dir / f, "keep");
  InstallerHarness::writeFile(dir / "QVDATA.FOX" / "INNER.DBF", "keep");
}

// Directory preparation enters the earlier version's directory and tells
// its kind; then the cleanup runs there.
RunResult locateAndCleanUp(InstallerHarness& h, RecordingDisk& rec) {
  return runInstallSteps(
      h,
      [](InstallState& s, Console& c, DiskServices& d) {
        ASSERT_EQ(prepareDirectory(s, c, d), StepOutcome::Continue);
        removePreviousVersion(s, d);
      },
      &rec);
}

TEST(PreviousVersionCleanup, FoxprunVersionRunsBothListsInOrder) {
  InstallerHarness h;
  const fs::path dir = h.driveFolder('C') / "MONEY" / "QV";
  fillEarlierVersion(dir, true);
  presetRun(h.state(), "\\MONEY\\QV", true);
  RecordingDisk rec(h.disk(), h.console());
  ASSERT_TRUE(locateAndCleanUp(h, rec).returned());
  const std::vector<std::string> expected = {
      "FOXPRUN.*", "QV*.FOX", "QVPRTCDE.DBF", "CONFIG.FX",    "QV.BAT",   "QVNAME.TXT",  "QV*.COM",
      "READ-*.*",  "QV*.FXP", "QV.BAT",       "QVCKDOOR.BIN", "QVRF.COM", "FOXUSER.DBF", "FOXUSER.FPT",
  };
  EXPECT_EQ(rec.callsOf("delete "), expected);
  EXPECT_EQ(entriesOf(dir), kSurvivors);
  EXPECT_EQ(fileText(dir / "QVDATA.FOX" / "INNER.DBF"), "keep");
  EXPECT_TRUE(h.screenShows(warningBox()));  // prints nothing
}

TEST(PreviousVersionCleanup, FoxprortVersionRunsTheSecondListAlone) {
  InstallerHarness h;
  const fs::path dir = h.driveFolder('C') / "QV";
  fillEarlierVersion(dir, false);
  presetRun(h.state(), "\\QV", true);
  RecordingDisk rec(h.disk(), h.console());
  ASSERT_TRUE(locateAndCleanUp(h, rec).returned());
  EXPECT_FALSE(h.state().foxprunPresent);
  EXPECT_EQ(rec.callsOf("delete "),
            (std::vector<std::string>{"QV*.FXP", "QV.BAT", "QVCKDOOR.BIN", "QVRF.COM", "FOXUSER.DBF", "FOXUSER.FPT"}));
  std::set<std::string> left = kSurvivors;
  for (const char* f :
       {"QVMAIN.FOX", "QV.FOX", "QVPRTCDE.DBF", "CONFIG.FX", "QVNAME.TXT", "QVRUN.COM", "READ-ME.TXT", "READ-1"})
    left.insert(f);  // list A's files stay when list A does not run
  EXPECT_EQ(entriesOf(dir), left);
}

TEST(PreviousVersionCleanup, NewInstallationDeletesNothing) {
  InstallerHarness h;
  fillEarlierVersion(h.driveFolder('C') / "QV", true);
  const std::string before = treeOf(h.root());
  presetRun(h.state(), "\\QV");
  h.machine().setCurrentDrive('C');
  ASSERT_TRUE(h.machine().setCurrentDirectory('C', {"QV"}));
  RecordingDisk rec(h.disk(), h.console());
  ASSERT_TRUE(runInstallSteps(
                  h, [](InstallState& s, Console&, DiskServices& d) { removePreviousVersion(s, d); }, &rec)
                  .returned());
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(treeOf(h.root()), before);
}

}  // namespace
}  // namespace qv::test
