#include "tests/support/installer_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dialogue/exits.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "flow/run_installer.h"
#include "tests/support/links.h"
#include "tests/support/temp_folder.h"

namespace qv::test {

namespace fs = std::filesystem;

const std::vector<std::string> kReadMeFiles = {"QV_FILES.DOC", "QV_FEATU.DOC", "QV_READ.ME", "QV_INVOI",
                                               "QV_LICEN.DOC"};

namespace {

fs::path makeTempRoot() { return makeTemporaryFolder("qv-harness"); }

}  // namespace

InstallerHarness::InstallerHarness() : root_(makeTempRoot()) {
  const fs::path a = addDrive('A');
  putReadMeFiles(a);
  addDrive('C');
  hostCwd_ = a;
  console_.onIdle([this](SimulatedConsole& c) { dispatchWait(c); });
}

InstallerHarness::~InstallerHarness() {
  disk_.reset();
  machine_.reset();
  std::error_code ignored;
  // Archives and tests may leave folders without write access behind. A link
  // is skipped: its target may lie outside the root and is none of ours.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  removeTree(root_);
}

fs::path InstallerHarness::addDrive(char letter) { return addDrive(letter, root_ / std::string(1, letter)); }

fs::path InstallerHarness::addDrive(char letter, const fs::path& folder) {
  if (machine_) throw std::logic_error("drives must be arranged before the machine is built");
  fs::create_directories(folder);
  drives_[letter] = Drive{{folder}, false};
  return folder;
}

std::vector<fs::path> InstallerHarness::addRemovableDrive(char letter, int disks, std::vector<int> doorOpen) {
  if (machine_) throw std::logic_error("drives must be arranged before the machine is built");
  Drive drive{{}, true};
  for (int n = 1; n <= disks; ++n) {
    const fs::path folder = root_ / (std::string(1, letter) + std::to_string(n));
    if (std::find(doorOpen.begin(), doorOpen.end(), n) == doorOpen.end()) fs::create_directories(folder);
    drive.disks.push_back(folder);
  }
  drives_[letter] = drive;
  return drives_[letter].disks;
}

void InstallerHarness::removeDrive(char letter) {
  if (machine_) throw std::logic_error("drives must be arranged before the machine is built");
  drives_.erase(letter);
}

fs::path InstallerHarness::driveFolder(char letter, int disk) const {
  const Drive& drive = drives_.at(letter);
  return drive.disks.at(static_cast<std::size_t>(disk - 1));
}

void InstallerHarness::writeFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void InstallerHarness::putReadMeFiles(const fs::path& folder) {
  for (const std::string& name : kReadMeFiles) writeFile(folder / name, "Read-me document " + name + "\r\n");
}

void InstallerHarness::putArchive(const fs::path& folder, const std::string& name, int exitCode) {
  const std::string stem = name.substr(0, name.find('.'));
  const fs::path path = folder / name;
  writeFile(path, "#!/bin/sh\necho 'Expanding " + stem + "'\n: > '" + stem + ".OUT'\nexit " + std::to_string(exitCode) +
                      "\n");
  fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
}

void InstallerHarness::putArchives() { putArchives(driveFolder('A')); }

void InstallerHarness::putArchives(const fs::path& folder) {
  for (const char* name : {"QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE", "MANUALS.EXE"}) putArchive(folder, name);
}

DosMachine& InstallerHarness::machine() {
  if (!machine_) {
    MachineConfig config;
    for (const auto& [letter, drive] : drives_)
      config.drives.push_back(DriveConfig{.letter = letter, .disks = drive.disks, .removable = drive.removable});
    config.hostCwd = hostCwd_;
    std::string error;
    machine_ = DosMachine::create(config, hostDisks(), error);
    if (!machine_) throw std::runtime_error("the test machine cannot be built: " + error);
  }
  return *machine_;
}

DiskServices& InstallerHarness::disk() {
  if (diskInUse_) return *diskInUse_;
  if (!disk_) disk_ = std::make_unique<DosDiskServices>(machine(), console_);
  return *disk_;
}

void InstallerHarness::atWait(int n, std::function<void(SimulatedConsole&)> look) {
  waitHandlers_[n] = std::move(look);
}

void InstallerHarness::onEveryWait(std::function<void(SimulatedConsole&)> look) { everyWait_ = std::move(look); }

void InstallerHarness::dispatchWait(SimulatedConsole& console) {
  auto it = waitHandlers_.find(console.waits());
  if (it != waitHandlers_.end()) {
    it->second(console);
  } else if (everyWait_) {
    everyWait_(console);
  }
}

RunResult InstallerHarness::guarded(const std::function<int()>& body) {
  RunResult result;
  try {
    const int status = body();
    if (status >= 0) {
      result.ended = true;
      result.status = status;
    }
  } catch (const ScriptExhausted&) {
    result.exhausted = true;
    ADD_FAILURE() << "the installer waits for a key the script does not have (wait " << console_.waits() << ")\n"
                  << dumpScreen();
  }
  return result;
}

RunResult InstallerHarness::run() {
  DiskServices& services = disk();
  return guarded([&] { return runInstaller(console_, services); });
}

RunResult InstallerHarness::runSteps(const std::function<void(InstallState&, Console&, DiskServices&)>& steps,
                                     bool keepScreen) {
  DiskServices& services = disk();
  if (!keepScreen) console_.setTextMode();
  // As the earlier steps of a run leave it: the run's normal colours current.
  console_.setColours(state_.textFg, state_.textBg);
  return guarded([&] {
    try {
      steps(state_, console_, services);
    } catch (const RunEnded& end) {
      console_.handBack();
      return end.status;
    }
    return -1;
  });
}

std::string InstallerHarness::dumpScreen() const {
  std::ostringstream out;
  std::string tens, units;
  for (int c = 1; c <= ScreenModel::kCols; ++c) {
    tens.push_back(c % 10 == 0 ? static_cast<char>('0' + c / 10) : ' ');
    units.push_back(static_cast<char>('0' + c % 10));
  }
  out << "     " << tens << "\n     " << units << "\n";
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    out << (r < 10 ? " " : "") << r << " | ";
    for (char c : console_.rowText(r)) {
      const auto code = static_cast<unsigned char>(c);
      out << (code >= 32 && code < 127 ? c : '#');
    }
    out << "|\n";
  }
  out << "cursor at row " << console_.screen().cursorRow() << ", column " << console_.screen().cursorCol() << "\n";
  return out.str();
}

::testing::AssertionResult InstallerHarness::screenShows(const std::map<int, std::string>& rows) const {
  const std::string blank(ScreenModel::kCols, ' ');
  std::ostringstream wrong;
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    auto it = rows.find(r);
    const std::string& expected = it == rows.end() ? blank : it->second;
    if (console_.rowText(r) != expected) wrong << "row " << r << " should read\n   |" << expected << "|\n";
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.str() << dumpScreen();
}

std::string rowWith(int col, std::string_view text) { return rowWith({{col, text}}); }

std::string rowWith(std::initializer_list<std::pair<int, std::string_view>> pieces) {
  std::string row(ScreenModel::kCols, ' ');
  for (const auto& [col, text] : pieces)
    for (std::size_t i = 0, at = static_cast<std::size_t>(col - 1); i < text.size() && at + i < row.size(); ++i)
      row[at + i] = text[i];
  return row;
}

}  // namespace qv::test
