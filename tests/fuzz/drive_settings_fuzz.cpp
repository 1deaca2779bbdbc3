// The DOSDRIVE_ variables of an environment, on arbitrary bytes: the input
// is the environment's "NAME=value" strings separated by NUL bytes. The
// settings are then checked as the drives of a machine over a small tree.
// Every message can go to a terminal as it is. The drives read, written
// again as variables, read back as the same drives.
//
// The input also describes drives of its own (a letter and folder names
// from its bytes), set as DOSDRIVE_ variables: they must be read as exactly
// those drives. A reader that returns nothing fails here.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "disks/host_disks.h"
#include "dos/drive_settings.h"
#include "host/host_environment.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/fuzz/terminal_text.h"

namespace fs = std::filesystem;

namespace {

std::string describe(const std::vector<qv::DriveSetting>& drives) {
  std::string text;
  for (const qv::DriveSetting& d : drives) {
    text += std::string(1, d.letter) + (d.removable ? " removable" : " fixed") + " from " + d.origin;
    for (const std::string& folder : d.folders) text += " [" + folder + "]";
    text += "\n";
  }
  return text;
}

// The environment's strings as the program gets them.
class Environment {
 public:
  explicit Environment(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (const std::string& s : strings_) pointers_.push_back(s.c_str());
    pointers_.push_back(nullptr);
  }
  const char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<const char*> pointers_;
};

std::string variable(const qv::DriveSetting& d) {
  std::string value;
  for (std::size_t i = 0; i < d.folders.size(); ++i)
    value += (i > 0 ? std::string(1, qv::host::diskListSeparator()) : std::string()) + d.folders[i];
  return "DOSDRIVE_" + std::string(1, d.letter) + "=" + value;
}

void checkMessages(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems)
    FUZZ_CHECK(qv::fuzz::isTerminalText(problem), "a message a terminal cannot show as it is");
}

// Drives from the input: entries separated by NUL bytes, each a byte for
// the letter, then folder names separated by byte 1, each without NUL
// bytes or the separator of disks.
std::vector<qv::DriveSetting> described(const std::uint8_t* data, std::size_t size) {
  std::vector<qv::DriveSetting> drives;
  bool seen[26] = {};
  std::size_t at = 0;
  while (at < size && drives.size() < 26) {
    std::size_t end = at;
    while (end < size && data[end] != 0) ++end;
    if (end > at && !seen[data[at] % 26]) {
      seen[data[at] % 26] = true;
      qv::DriveSetting drive;
      drive.letter = static_cast<char>('A' + data[at] % 26);
      drive.origin = "DOSDRIVE_" + std::string(1, drive.letter);
      std::string folder;
      for (std::size_t i = at + 1; i <= end; ++i) {
        if (i == end || data[i] == 1) {
          drive.folders.push_back(folder);
          folder.clear();
        } else if (data[i] != static_cast<std::uint8_t>(qv::host::diskListSeparator())) {
          folder += static_cast<char>(data[i]);
        }
      }
      // A value names at least one folder.
      if (drive.folders.front().empty()) drive.folders.front() = "f";
      drive.removable = drive.folders.size() > 1;
      drives.push_back(std::move(drive));
    }
    at = end + 1;
  }
  std::sort(drives.begin(), drives.end(), [](const auto& a, const auto& b) { return a.letter < b.letter; });
  return drives;
}

}  // namespace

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
  const Environment environment(strings);

  const qv::DriveSettings settings = qv::driveSettingsFromEnvironment(environment.get());
  checkMessages(settings.problems);
  for (const qv::DriveSetting& drive : settings.drives) {
    FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z', "drive letter %d", drive.letter);
    FUZZ_CHECK(!drive.folders.empty(), "drive %c: with no folder", drive.letter);
    FUZZ_CHECK(drive.removable || drive.folders.size() == 1, "a fixed drive %c: with several folders", drive.letter);
  }

  // The drives read, set again, read back the same.
  std::vector<std::string> again;
  for (const qv::DriveSetting& drive : settings.drives) again.push_back(variable(drive));
  const qv::DriveSettings reread = qv::driveSettingsFromEnvironment(Environment(again).get());
  FUZZ_CHECK(reread.problems.empty(), "the drives read, set again, have a problem: %s",
             reread.problems.empty() ? "" : reread.problems[0].c_str());
  FUZZ_CHECK(describe(reread.drives) == describe(settings.drives), "the drives read back otherwise:\n%s\nas\n%s",
             describe(settings.drives).c_str(), describe(reread.drives).c_str());

  // The input's own drives, read as exactly those.
  const std::vector<qv::DriveSetting> mine = described(data, size);
  std::vector<std::string> variables;
  for (const qv::DriveSetting& drive : mine) variables.push_back(variable(drive));
  const qv::DriveSettings read = qv::driveSettingsFromEnvironment(Environment(variables).get());
  FUZZ_CHECK(read.problems.empty(), "drives set as variables have a problem: %s",
             read.problems.empty() ? "" : read.problems[0].c_str());
  FUZZ_CHECK(describe(read.drives) == describe(mine), "the drives set read back otherwise:\n%s\nas\n%s",
             describe(mine).c_str(), describe(read.drives).c_str());

  const fs::path home = qv::homeFolder(environment.get());
  (void)qv::homeRelative(root / "start" / "hd", home);
  (void)qv::defaultHardDiskFolder(environment.get());
  std::vector<std::string> problems;
  const auto config = qv::machineConfigOf(settings, root / "start", root / "start" / "hd", qv::hostDisks(), problems);
  FUZZ_CHECK(config.has_value() == (problems.empty() && settings.problems.empty()),
             "a machine made despite problems, or refused without one");
  checkMessages(problems);
  return 0;
}
