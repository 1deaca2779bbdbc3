// A whole machine for a test: drive folders under a temporary root, the DOS
// machine over them, a simulated console and the disk services, and ways to
// run the installer (or a few of its steps) with a key script and to look at
// the screen as the user sees it.
//
//   InstallerHarness h;                 // A: distribution folder, C: empty hard disk
//   h.putArchives();                    // QUENVIS1-3.EXE and MANUALS.EXE on A:
//   h.console().type("\r\r\r\rc");      // keys typed ahead
//   h.atWait(1, [](SimulatedConsole& c) { ...look...; c.type("y"); });
//   RunResult r = h.run();              // runInstaller to the end banner's key
//
// The machine is built on first use of disk(), machine() or a run, so drives
// and files may be arranged until then. The root folder is removed at the end.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "dialogue/install_state.h"
#include "dos/disk_services.h"
#include "dos/dos_machine.h"

namespace qv::test {

// The five read-me documents of distribution disk 1.
extern const std::vector<std::string> kReadMeFiles;

struct RunResult {
  bool ended = false;      // the run ended (the end banner's key was pressed)
  int status = -1;         // the exit status when it ended
  bool exhausted = false;  // the script ran out (already reported as a test failure)
  bool returned() const { return !ended && !exhausted; }
};

class InstallerHarness {
 public:
  // A: a fixed drive holding the read-me documents (the start folder), C: an
  // empty fixed drive.
  InstallerHarness();
  ~InstallerHarness();
  InstallerHarness(const InstallerHarness&) = delete;
  InstallerHarness& operator=(const InstallerHarness&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // --- Arranging the machine (before the first run) -------------------------
  // A fixed drive over a new empty folder <root>/<letter>; returns the folder.
  std::filesystem::path addDrive(char letter);
  // The same over a given folder (made when missing), e.g. inside another
  // drive's folder.
  std::filesystem::path addDrive(char letter, const std::filesystem::path& folder);
  // A removable drive with a stack of disks <root>/<letter>1 ... ; a disk
  // listed in `doorOpen` (1-based) is a folder that does not exist: no disk.
  std::vector<std::filesystem::path> addRemovableDrive(char letter, int disks, std::vector<int> doorOpen = {});
  // Takes a drive off the machine (e.g. to leave only C: and no A:).
  void removeDrive(char letter);
  // The folder of a drive's disk (1-based for removable stacks; fixed drives
  // have disk 1 only).
  std::filesystem::path driveFolder(char letter, int disk = 1) const;
  // The host working directory at start; the A: folder unless set.
  void setHostCwd(const std::filesystem::path& folder) { hostCwd_ = folder; }

  // Files, written with their DOS names (upper case) under a host folder.
  static void writeFile(const std::filesystem::path& path, std::string_view content);
  static void putReadMeFiles(const std::filesystem::path& folder);
  // A stand-in archive: an executable that prints "Expanding <NAME>" and
  // creates <NAME>.OUT in its working directory, then exits with `exitCode`.
  static void putArchive(const std::filesystem::path& folder, const std::string& name, int exitCode = 0);
  // QUENVIS1.EXE, QUENVIS2.EXE, QUENVIS3.EXE and MANUALS.EXE into a folder
  // (the A: folder by default).
  void putArchives();
  static void putArchives(const std::filesystem::path& folder);

  // --- The machine ----------------------------------------------------------
  SimulatedConsole& console() { return console_; }
  DosMachine& machine();
  // The DOS layer over the drives, unless useDisk gave other services.
  DiskServices& disk();
  // Runs reach the disk through `services` (kept by the caller) instead, e.g.
  // scripted ones; no machine is built for them.
  void useDisk(DiskServices& services) { diskInUse_ = &services; }
  // The state a step run works on; preset fields before runSteps.
  InstallState& state() { return state_; }

  // --- Running ----------------------------------------------------------------
  // At the nth wait for a key with the script empty (counted from 1 over the
  // harness's life), `look` runs; it may check the screen and type keys.
  // Waits without a handler, or whose handler types nothing, end the script.
  void atWait(int n, std::function<void(SimulatedConsole&)> look);
  // Runs on every wait that has no handler of its own (after atWait ones).
  void onEveryWait(std::function<void(SimulatedConsole&)> look);

  // The whole installer, as main runs it.
  RunResult run();
  // Some steps over state(), in the text mode: `steps` returns normally or the
  // run ends inside it. Text mode is set first unless `keepScreen`; then the
  // normal colours of state() are made current, as earlier steps leave them.
  RunResult runSteps(const std::function<void(InstallState&, Console&, DiskServices&)>& steps, bool keepScreen = false);

  // --- Looking ----------------------------------------------------------------
  std::string row(int r) const { return console_.rowText(r); }
  // True when every cell of the rectangle has these colours.
  bool regionHas(int top, int left, int bottom, int right, int fg, int bg) const {
    return console_.regionHas(top, left, bottom, right, fg, bg);
  }
  // The 25 rows, numbered, with the cursor; for failure messages.
  std::string dumpScreen() const;
  // Succeeds when each listed row reads exactly as given (80 columns) and
  // every other row is blank; the failure shows the screen.
  ::testing::AssertionResult screenShows(const std::map<int, std::string>& rows) const;

 private:
  struct Drive {
    std::vector<std::filesystem::path> disks;
    bool removable = false;
  };
  void dispatchWait(SimulatedConsole& console);
  RunResult guarded(const std::function<int()>& body);

  std::filesystem::path root_;
  std::map<char, Drive> drives_;
  std::filesystem::path hostCwd_;
  SimulatedConsole console_;
  InstallState state_;
  std::unique_ptr<DosMachine> machine_;
  std::unique_ptr<DiskServices> disk_;
  DiskServices* diskInUse_ = nullptr;
  std::map<int, std::function<void(SimulatedConsole&)>> waitHandlers_;
  std::function<void(SimulatedConsole&)> everyWait_;
};

// Text of a row padded to 80 columns: what rowText returns for a row that
// shows `text` from `col` on and blanks elsewhere.
std::string rowWith(int col, std::string_view text);
// Several texts on one row: {column, text} pairs, later ones over earlier.
std::string rowWith(std::initializer_list<std::pair<int, std::string_view>> pieces);

}  // namespace qv::test
