// The steps of a run, in the order runInstaller calls them.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogue/install_state.h"
#include "services/disk_services.h"

namespace qv {

void showOpeningScreens(InstallState& state, Console& console, DiskServices& disk);

void askDistributionDrive(InstallState& state, Console& console, DiskServices& disk);
// Returns only when `path` is found; otherwise reports and ends the run.
void checkFirstArchive(InstallState& state, Console& console, DiskServices& disk, const std::string& path,
                       const std::string& drive);

void askTargetDrive(InstallState& state, Console& console, DiskServices& disk);

struct DirectoryLevels {
  std::string level1;
  std::string level2;
  std::string level3;
  bool operator==(const DirectoryLevels&) const = default;
};
void enterDirectoryName(InstallState& state, Console& console);
DirectoryLevels splitDirectoryName(std::string_view name);

StepOutcome confirmSelections(InstallState& state, Console& console);

StepOutcome prepareDirectory(InstallState& state, Console& console, DiskServices& disk);
StepOutcome createTargetDirectory(InstallState& state, Console& console, DiskServices& disk);
StepOutcome locatePreviousVersion(InstallState& state, Console& console, DiskServices& disk);
void offerDirectoryRecovery(InstallState& state, Console& console);
StepOutcome offerLocateRecovery(InstallState& state, Console& console);
[[noreturn]] void showWrongDirectoryNotice(InstallState& state, Console& console);

void removePreviousVersion(InstallState& state, DiskServices& disk);

void transferFiles(InstallState& state, Console& console, DiskServices& disk);
void transferFromDisk(InstallState& state, Console& console, DiskServices& disk, int diskNumber);
void reportDiskProblem(InstallState& state, Console& console);

void offerManuals(InstallState& state, Console& console, DiskServices& disk);
void reportManualsMissing(InstallState& state, Console& console);

void extractArchives(InstallState& state, Console& console, DiskServices& disk);
[[noreturn]] void showCompletion(InstallState& state, Console& console, DiskServices& disk);

}  // namespace qv
