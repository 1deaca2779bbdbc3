// Shared arrangements for the installation tests: the state the dialogue
// leaves behind, stand-in archives that record their runs, and views of
// host folders.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/install_state.h"
#include "flow/copy_destination.h"
#include "flow/split_directory_name.h"
#include "flow/steps.h"
#include "tests/support/expected_screens.h"
#include "tests/support/installer_harness.h"
#include "tests/support/service_call_log.h"

namespace qv::test {

namespace fs = std::filesystem;

// Colours of the run: normal text 7 on 1, highlight 1 on 7.
constexpr int kFg = 7;
constexpr int kBg = 1;

// All 25 rows: the given ones, blanks elsewhere.
inline Rows fullScreen(const Rows& rows) {
  Rows all;
  for (int r = 1; r <= 25; ++r) all[r] = rows.count(r) ? rows.at(r) : std::string(80, ' ');
  return all;
}

// The end banner over whatever rows 22 and 23 held.
inline Rows withBanner(Rows base) {
  auto over = [](std::string row, int col, std::string_view text) {
    row.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    return row;
  };
  const std::string blank(80, ' ');
  base[22] = over(base.count(22) ? base[22] : blank, 28, kBannerTop);
  base[23] = over(base.count(23) ? base[23] : blank, 29, kBannerBottom);
  return base;
}

// The failure line at (row, 18) and the end banner over it.
inline Rows withFailureAt(Rows base, int row) {
  base[row] = rowWith({{1, base.count(row) ? base[row] : std::string(80, ' ')}, {18, kFailureLine}});
  return withBanner(base);
}

// Passes every call on to the real disk services and keeps a line for each,
// so that a test can see which commands and patterns a step used and what
// the screen showed when a command started.
class RecordingDisk : public DiskServices, public ServiceCallLog {
 public:
  RecordingDisk(DiskServices& real, const SimulatedConsole& console) : real_(real), console_(console) {}

  void runCommand(std::string_view line) override {
    note("run ", line);
    Rows screen;
    for (int r = 1; r <= 25; ++r) screen[r] = console_.rowText(r);
    screensAtRun.push_back(screen);
    real_.runCommand(line);
  }
  ServiceResult listFiles(std::string_view p) override { return noted("list ", p, real_.listFiles(p)); }
  ServiceResult deleteFiles(std::string_view p) override { return noted("delete ", p, real_.deleteFiles(p)); }
  ServiceResult makeDirectory(std::string_view n) override { return noted("md ", n, real_.makeDirectory(n)); }
  ServiceResult changeDirectory(std::string_view n) override { return noted("cd ", n, real_.changeDirectory(n)); }
  int errorLevel() const override { return real_.errorLevel(); }
  char currentDrive() const override { return real_.currentDrive(); }

  std::vector<Rows> screensAtRun;

 private:
  ServiceResult noted(std::string_view what, std::string_view arg, ServiceResult result) {
    note(what, arg);
    return result;
  }
  DiskServices& real_;
  const SimulatedConsole& console_;
};

// The disk prompts of the transfer from A: and their hints.
inline const std::string kPrompt2 = " PUT DISTRIBUTION DISK # 2 IN DRIVE A: Press any key when ready ";
inline const std::string kPrompt3 = " PUT DISTRIBUTION DISK # 3 IN DRIVE A: Press any key when ready ";
inline const std::string kHint2 = " (If installing FROM hi density disk, hard disk, OR CD; disregard) ";
inline const std::string kHint3 = " (If installing FROM hi density disk, hard disk, OR CD; disregard ) ";
// The reports of a failed disk check, rows 21 and 22.
inline Rows notFoundReport(char disk) {
  return {{21, rowWith(19, std::string("Unable to locate QUENVIS") + disk + ".EXE on drive A:")},
          {22, rowWith(17, std::string("Please check to see that QV DISK # ") + disk + " is in A:")}};
}
inline const Rows kDoorReport = {{21, rowWith(19, "You forgot to close the DOOR on drive A:")},
                                 {22, rowWith(19, "Please CLOSE it and then press enter.")}};

// The three-choice menu of a new installation's directory.
inline Rows threeChoiceMenu(std::string_view level1) {
  return {{16, rowWith(9, "Do you want to:  1 - Enter a DIFFERENT dir name and/or drive.")},
          {17, rowWith(26, "2 - Put Quennoral Vistrak in directory " + std::string(level1))},
          {18, rowWith(26, "3 - Terminate the install program.")},
          {20, rowWith(9, "Enter your choice ( 1, 2, or 3 ) ")}};
}

// An upgrade's directory that cannot be entered: the message and the
// two-choice menu under the warning box.
inline Rows locateRecoveryMenu(std::string_view dir) {
  return with(warningBox(), {{14, rowWith(9, "Unable to locate directory " + std::string(dir) + " on the C: drive.")},
                             {16, rowWith(9, "Do you want to:  1 - Enter a DIFFERENT dir name and/or drive.")},
                             {17, rowWith(26, "2 - Terminate the install program.")},
                             {20, rowWith(9, "Enter your choice ( 1 or 2 ) ")}});
}

// An upgrade's directory without a known earlier version: the notice under the
// warning box, waiting for a key.
inline Rows wrongDirectoryNotice() {
  return with(warningBox(), {{12, rowWith(11, "To upgrade from Version 2.x OR Version 3.x you MUST be in the")},
                             {13, rowWith(11, "directory where the ORIGINAL Quennoral Vistrak was installed.")},
                             {15, rowWith(11, "Exit install program then restart it with the correct")},
                             {16, rowWith(15, " DRIVE and DIRECTORY:     Press any key... ")}});
}

// The notice of a manuals archive that cannot be had.
inline const Rows kManualsNotice = {
    {21, rowWith(10, "Unable to locate the file `MANUALS.EXE' on distribution disk # 3 ")},
    {22, rowWith(10, "The QV instruction manual will NOT be installed at this time.")},
    {23, rowWith(10, "Press any key to continue.")}};

// Runs steps over the preset state on a screen cleared in the run's colours,
// as the dialogue leaves it.
using Steps = std::function<void(InstallState&, Console&, DiskServices&)>;
// With `recorder`, the steps reach the disk through it.
inline RunResult runInstallSteps(InstallerHarness& h, const Steps& steps, RecordingDisk* recorder = nullptr) {
  return h.runSteps([&](InstallState& s, Console& c, DiskServices& d) {
    c.setColours(s.textFg, s.textBg);
    c.clearScreen();
    steps(s, c, recorder ? static_cast<DiskServices&>(*recorder) : d);
  });
}

// What the dialogue leaves for a colour run from A: to C: with this directory.
inline void presetRun(InstallState& state, std::string_view dir, bool upgrading = false) {
  state.textFg = kFg;
  state.textBg = kBg;
  state.upgrading = upgrading;
  state.distDrive = "A:";
  state.targetDrive = "C:";
  state.installDir = std::string(dir);
  const DirectoryLevels levels = splitDirectoryName(dir);
  state.dirLevel1 = levels.level1;
  state.dirLevel2 = levels.level2;
  state.dirLevel3 = levels.level3;
  state.indent = std::string(9, ' ');
}

// Directory preparation over a preset run, and the way it went on.
struct Prepared {
  RunResult run;
  StepOutcome outcome = StepOutcome::Continue;
};

inline Prepared prepare(InstallerHarness& h, std::string_view dir, bool upgrading = false) {
  presetRun(h.state(), dir, upgrading);
  Prepared p;
  p.run =
      runInstallSteps(h, [&](InstallState& s, Console& c, DiskServices& d) { p.outcome = prepareDirectory(s, c, d); });
  return p;
}

// A stand-in archive that appends "<STEM> <working directory>" to `log`,
// "expands" <STEM>.OUT where it runs, prints a line and exits with `exitCode`.
inline void putRecordingArchive(const fs::path& folder, const std::string& name, const fs::path& log,
                                int exitCode = 0) {
  const std::string stem = name.substr(0, name.find('.'));
  InstallerHarness::writeFile(folder / name, "#!/bin/sh\necho \"" + stem + " $(pwd -P)\" >> '" + log.string() +
                                                 "'\n: > '" + stem + ".OUT'\necho 'Expanding " + stem + "'\nexit " +
                                                 std::to_string(exitCode) + "\n");
  fs::permissions(folder / name, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
}

inline void putRecordingArchives(const fs::path& folder, const fs::path& log) {
  for (const char* name : {"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"})
    putRecordingArchive(folder, name, log);
}

inline std::vector<std::string> readLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The archives' stems in the order they ran (the working directory dropped).
inline std::vector<std::string> archivesRun(const fs::path& log) {
  std::vector<std::string> stems;
  for (const std::string& line : readLines(log)) stems.push_back(line.substr(0, line.find(' ')));
  return stems;
}

// Names of the entries of a host folder (files and folders alike).
inline std::set<std::string> entriesOf(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// Every path under a folder with its size, to show that nothing changed.
inline std::string treeOf(const fs::path& folder) {
  std::vector<std::string> items;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string item = fs::relative(entry.path(), folder).string();
    if (entry.is_regular_file()) item += " " + std::to_string(entry.file_size());
    if (entry.is_directory()) item += "/";
    items.push_back(item);
  }
  std::sort(items.begin(), items.end());
  std::ostringstream out;
  for (const std::string& item : items) out << item << "\n";
  return out.str();
}

inline std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace qv::test
