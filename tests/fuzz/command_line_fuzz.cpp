// The command interpreter on arbitrary command lines, over drives of fresh
// temporary folders: C: (fixed, current) with a few files and folders, A:
// (fixed) and B: (removable, door open). The input is up to eight lines, run
// one after the other on one machine. Whatever they say, nothing appears
// outside the drives' folders and the open drive stays empty.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/command_interpreter.h"
#include "dos/dos_machine.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLines = 8;

void file(const fs::path& p, const std::string& contents) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
  ::chmod(p.c_str(), 0644);  // nothing here can be started as a program
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qv::fuzz::makeScratch("command") ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = qv::fuzz::scratchRoot() / "drives";
  file(root / "c" / "README.TXT", "read me\r\n");
  file(root / "c" / "QV" / "QVMAIN.FXP", "main");
  file(root / "c" / "QV" / "SUB" / "DEEP.DAT", "deep");
  file(root / "c" / "setup.exe", "not a program");
  file(root / "a" / "QVDISK.1", "disk 1");
  fs::create_directories(root / "a" / "EMPTY");

  {
    qv::MachineConfig config;
    config.drives = {{'A', {root / "a"}, false}, {'B', {root / "no-disk"}, true}, {'C', {root / "c"}, false}};
    config.hostCwd = root / "c";
    std::string error;
    std::unique_ptr<qv::DosMachine> machine = qv::DosMachine::create(config, qv::hostDisks(), error);
    FUZZ_CHECK(machine, "machine: %s", error.c_str());
    qv::SimulatedConsole console;
    console.setTextMode();
    qv::CommandInterpreter interpreter(*machine, console);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < kMaxLines && !rest.empty(); ++n) {
      const std::size_t end = rest.find('\n');
      interpreter.run(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }

  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    FUZZ_CHECK(name == "a" || name == "c", "something appeared beside the drives: %s", name.c_str());
  }
  for (const auto& e : fs::directory_iterator(qv::fuzz::scratchRoot())) {
    FUZZ_CHECK(e.path() == root, "something appeared beside the drives: %s", e.path().c_str());
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  FUZZ_CHECK(!ec, "the drives could not be removed: %s", ec.message().c_str());
  return 0;
}
