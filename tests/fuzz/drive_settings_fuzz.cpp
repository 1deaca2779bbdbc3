// The DOSDRIVE_ variables of an environment, on arbitrary bytes: the input
// is the environment's "NAME=value" strings separated by NUL bytes. The
// settings are then checked as the drives of a machine over a small tree.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "disks/host_disks.h"
#include "dos/drive_settings.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!qv::fuzz::makeScratch("drives")) return 1;
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "start");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = qv::fuzz::scratchRoot();
  std::vector<std::string> strings;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      strings.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) strings.push_back(current);
  std::vector<const char*> environment;
  for (const std::string& s : strings) environment.push_back(s.c_str());
  environment.push_back(nullptr);

  const qv::DriveSettings settings = qv::driveSettingsFromEnvironment(environment.data());
  for (const qv::DriveSetting& drive : settings.drives) {
    FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z', "drive letter %d", drive.letter);
    FUZZ_CHECK(!drive.folders.empty(), "drive %c: with no folder", drive.letter);
    FUZZ_CHECK(drive.removable || drive.folders.size() == 1, "a fixed drive %c: with several folders", drive.letter);
  }

  const fs::path home = qv::homeFolder(environment.data());
  (void)qv::homeRelative(root / "start" / "hd", home);
  (void)qv::defaultHardDiskFolder(environment.data());
  std::vector<std::string> problems;
  const auto config = qv::machineConfigOf(settings, root / "start", root / "start" / "hd", qv::hostDisks(), problems);
  FUZZ_CHECK(config.has_value() == (problems.empty() && settings.problems.empty()),
             "a machine made despite problems, or refused without one");
  return 0;
}
