// The shell's last lines after a run, for each way it ends: where QV is;
// what a failed or ended run left on the target and what the next run
// offers for it; that nothing was changed, or only the empty default C:.
#include "app/run_ending.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogue/exits.h"
#include "disks/host_disks.h"
#include "disks/iso/iso_image_writer.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class RunEnding : public ::testing::Test {
 protected:
  // A: the distribution, C: a hard disk (the default one, made on first
  // use, when `defaultC`) in the folder `c`, the run started on A:.
  std::unique_ptr<DosMachine> machine(bool defaultC = false, const std::string& c = "c") {
    t.folder("dist");
    if (!defaultC) t.folder(c);
    const MachineConfig config{{DriveConfig{.letter = 'A', .disks = {t / "dist"}},
                                DriveConfig{.letter = 'C', .disks = {t / c}, .madeOnFirstUse = defaultC}},
                               t / "dist"};
    std::string error;
    std::unique_ptr<DosMachine> m = DosMachine::create(config, hostDisks(), error);
    EXPECT_TRUE(m) << error;
    return m;
  }
  // The target as directory preparation leaves it: C:\QV made and current.
  static void prepareTarget(DosMachine& m, const fs::path& qv) {
    fs::create_directory(qv);
    ASSERT_TRUE(m.setCurrentDrive('C'));
    ASSERT_TRUE(m.setCurrentDirectory('C', {"QV"}));
  }
  static InstallState target(bool changed, bool upgrading = false) {
    InstallState state;
    state.targetDrive = "C:";
    state.installDir = "\\QV";
    state.targetChanged = changed;
    state.upgrading = upgrading;
    return state;
  }
  std::string qvFolder() const { return (t / "c" / "QV").string(); }

  test::TempFolder t;
};

TEST_F(RunEnding, ACompletedRunSaysWhereQvIs) {
  const auto m = machine();
  prepareTarget(*m, t / "c" / "QV");
  EXPECT_EQ(lastLines(kExitCompleted, target(true), *m),
            std::vector<std::string>{"C:\\QV is the host folder " + qvFolder()});
}

// A host folder's name reaches the shell only as text: a DEL in it (a
// character names may hold on every host) is shown escaped.
TEST_F(RunEnding, TheHostFolderIsShownAsText) {
  const auto m = machine(false, "c\x7f");
  const fs::path c = t / "c\x7f";
  prepareTarget(*m, c / "QV");
  EXPECT_EQ(lastLines(kExitCompleted, target(true), *m),
            std::vector<std::string>{"C:\\QV is the host folder " + (t / "c").string() + "\\x7f" +
                                     (c / "QV").string().substr(c.string().size())});
}

TEST_F(RunEnding, ARunThatChangedTheTargetSaysWhereThePartialQvIsAndWhatTheNextRunOffers) {
  const auto m = machine();
  prepareTarget(*m, t / "c" / "QV");
  const std::string offer = "\"The directory \\QV already exists OR could NOT be created.\"";
  EXPECT_EQ(lastLines(kExitFailed, target(true), *m),
            (std::vector<std::string>{"The installation failed before it was complete: C:\\QV holds part of it.",
                                      "C:\\QV is the host folder " + qvFolder(),
                                      "To install over it, run qv-install again with the same answers and choose 2 at",
                                      offer}));
  // Ended by the user (Escape at the manuals, Terminate in a menu), and an
  // upgrade, whose next run installs anew.
  EXPECT_EQ(lastLines(kExitCancelled, target(true, true), *m),
            (std::vector<std::string>{"The installation was ended before it was complete: C:\\QV holds part of it.",
                                      "C:\\QV is the host folder " + qvFolder(),
                                      "To install over it, run qv-install again as a new installation and choose 2 at",
                                      offer}));
  // Each fits a console of 80 columns, which breaks longer lines for good.
  for (const std::string& line : lastLines(kExitCancelled, target(true, true), *m))
    if (!line.starts_with("C:\\QV is the host folder")) {
      EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST_F(RunEnding, ARunThatChangedNothingSaysSo) {
  const auto m = machine();
  EXPECT_EQ(lastLines(kExitCancelled, InstallState{}, *m),
            std::vector<std::string>{"The installation was ended before anything was changed."});
  EXPECT_EQ(lastLines(kExitFailed, target(false), *m),
            std::vector<std::string>{"The installation failed before anything was changed."});
}

// A target whose disk takes no writes (a CD in a CD-ROM drive) holds nothing
// of the run, however far its steps went: no part of it to install over.
TEST_F(RunEnding, ATargetThatTakesNoWritesWasNotChanged) {
  iso::ImageSpec spec;
  spec.files.push_back(iso::imageFileOf({}, "QV_READ.ME", {'r'}));
  const iso::BuiltImage cd = iso::buildImage(spec);
  ASSERT_EQ(cd.plan.error, iso::BuildError::none);
  test::writeBytes(t / "QV.ISO", cd.bytes);
  t.folder("dist");
  std::string error;
  const auto m = DosMachine::create(
      {{DriveConfig{.letter = 'A', .disks = {t / "dist"}}, DriveConfig{.letter = 'D', .disks = {t / "QV.ISO"}}},
       t / "dist"},
      hostDisks(), error);
  ASSERT_TRUE(m) << error;
  ASSERT_TRUE(m->setCurrentDrive('D'));
  InstallState state = target(true);
  state.targetDrive = "D:";
  EXPECT_EQ(lastLines(kExitFailed, state, *m),
            std::vector<std::string>{"The installation failed before anything was changed: D: takes no writes."});
}

// The default hard disk that the run made, and nothing in it: told, as the
// one thing the run left.
TEST_F(RunEnding, TheEmptyDefaultHardDiskIsTheOneChangeTold) {
  const auto m = machine(true);
  EXPECT_EQ(lastLines(kExitCancelled, target(false), *m).size(), 1u) << "before its first use nothing was made";
  EXPECT_TRUE(m->isReady('C'));  // its first use
  EXPECT_EQ(lastLines(kExitCancelled, target(false), *m),
            (std::vector<std::string>{
                "The installation was ended before anything was changed.",
                "Only the folder of the hard disk, " + (t / "c").string() + ", was made; it is empty."}));
}

// On a first run the folders above the default hard disk are often made
// too (~/.local/share/qv-install): the lines name the first of them.
TEST_F(RunEnding, TheFoldersMadeAboveTheDefaultHardDiskAreTold) {
  const auto m = machine(true, "data/qv-install/C");
  EXPECT_TRUE(m->isReady('C'));
  EXPECT_EQ(lastLines(kExitCancelled, target(false), *m),
            (std::vector<std::string>{
                "The installation was ended before anything was changed.",
                "Only the folder of the hard disk, " + (t / "data" / "qv-install" / "C").string() +
                    ", was made, with the folders above it from " + (t / "data").string() + " on; they are empty."}));
}

}  // namespace
}  // namespace qv
