// A DOS machine over fresh temporary folders, a simulated console and the
// interpreter on top: C: (fixed, current, at its root), A: (fixed) and B: (a
// removable drive with its door open).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/command_interpreter.h"
#include "dos/dos_machine.h"
#include "tests/support/links.h"
#include "tests/support/temp_folder.h"

namespace qv::test {

// Remembers whether the cursor showed each time the screen was presented.
class RecordingConsole : public SimulatedConsole {
 public:
  void present() override { cursorShownAtPresent.push_back(screen().cursorVisible()); }
  std::vector<bool> cursorShownAtPresent;
};

class DosScene {
 public:
  DosScene(const DosScene&) = delete;
  DosScene& operator=(const DosScene&) = delete;
  DosScene() {
    root_ = makeTemporaryFolder("qv-interp");
    std::filesystem::create_directories(root_ / "c");
    std::filesystem::create_directories(root_ / "a");
    MachineConfig config;
    config.drives = {{'A', {root_ / "a"}, false}, {'B', {root_ / "no-disk"}, true}, {'C', {root_ / "c"}, false}};
    config.hostCwd = root_ / "c";
    std::string error;
    machine_ = DosMachine::create(config, hostDisks(), error);
    if (!machine_) throw std::runtime_error("machine: " + error);
    console_.setTextMode();
    interpreter_ = std::make_unique<CommandInterpreter>(*machine_, console_);
  }
  ~DosScene() { removeTree(root_); }

  // The host path of a DOS-drive-relative path: host("C", "DIR/X.TXT").
  std::filesystem::path host(const std::string& drive, const std::string& rel = "") const {
    std::string lower = drive == "A" ? "a" : drive == "B" ? "no-disk" : "c";
    return rel.empty() ? root_ / lower : root_ / lower / rel;
  }
  std::filesystem::path file(const std::string& drive, const std::string& rel, const std::string& content,
                             unsigned mode = 0644) const {
    auto p = host(drive, rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    // On Windows a file nobody may write is a read-only one.
    std::filesystem::permissions(p, static_cast<std::filesystem::perms>(mode));
    return p;
  }
  void folder(const std::string& drive, const std::string& rel) const {
    std::filesystem::create_directories(host(drive, rel));
  }
  static std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void run(const std::string& line) { interpreter_->run(line); }

  // The rows from the top of the screen to the last that holds anything,
  // trailing blanks cut.
  std::vector<std::string> screenLines() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) {
      std::string row = console_.rowText(r);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // Every host entry below the drives' folders, relative to them.
  std::vector<std::string> allEntries() const {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
      all.push_back(e.path().lexically_relative(root_).string());
    std::sort(all.begin(), all.end());
    return all;
  }

  std::filesystem::path root_;
  std::unique_ptr<DosMachine> machine_;
  RecordingConsole console_;
  std::unique_ptr<CommandInterpreter> interpreter_;
};

class InterpreterTest : public ::testing::Test, public DosScene {};

using Lines = std::vector<std::string>;

}  // namespace qv::test
