// An emulator's configuration file read for its mount lines, on arbitrary
// text, then checked as the drives of a machine over a small tree. Settings
// read without a problem name each drive once, a letter A-Z, with a folder
// (or diskette images).
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "disks/host_disks.h"
#include "dos/mount_config.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!qv::fuzz::makeScratch("mount")) return 1;
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "start");
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "home");
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "conf");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = qv::fuzz::scratchRoot();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const qv::DriveSettings settings = qv::driveSettingsFromMounts(in, "fuzz.conf", root / "conf", root / "home");

  if (settings.problems.empty()) {
    FUZZ_CHECK(!settings.drives.empty(), "a configuration with no drive and no problem");
    bool seen[26] = {};
    for (const qv::DriveSetting& drive : settings.drives) {
      FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z', "drive letter %d", drive.letter);
      FUZZ_CHECK(!seen[drive.letter - 'A'], "drive %c: set up twice", drive.letter);
      seen[drive.letter - 'A'] = true;
      FUZZ_CHECK(!drive.folders.empty(), "a mounted drive with no folder or image");
      FUZZ_CHECK(!drive.origin.empty(), "a drive with no origin");
    }
  }
  std::vector<std::string> problems;
  const auto config = qv::machineConfigOf(settings, root / "start", root / "home" / "hd", qv::hostDisks(), problems);
  FUZZ_CHECK(config.has_value() == (problems.empty() && settings.problems.empty()),
             "a machine made despite problems, or refused without one");
  return 0;
}
