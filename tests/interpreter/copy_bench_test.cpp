// The timing half of bench/copy_vs_cp.sh: COPY of BIG.DAT to OUT.DAT in the
// folder named by QV_BENCH_FOLDER, through the interpreter. Disabled in the
// ordinary run; the script starts it on its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "services/command_interpreter.h"
#include "services/dos_machine.h"

namespace qv {
namespace {

TEST(CopyBench, DISABLED_CopyOfBigFile) {
  const char* folder = std::getenv("QV_BENCH_FOLDER");
  ASSERT_NE(folder, nullptr) << "QV_BENCH_FOLDER names the folder that holds BIG.DAT";
  MachineConfig config;
  config.drives = {{'C', {folder}, false}};
  config.hostCwd = folder;
  std::string error;
  auto machine = DosMachine::create(config, error);
  ASSERT_TRUE(machine) << error;
  SimulatedConsole console;
  console.setTextMode();
  CommandInterpreter interpreter(*machine, console);

  auto start = std::chrono::steady_clock::now();
  interpreter.run("COPY BIG.DAT OUT.DAT");
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::string shown = console.rowText(1);
  ASSERT_EQ(shown.substr(0, 24), "        1 file(s) copied") << shown;
  std::printf("COPY_SECONDS %.4f\n", took.count());
}

}  // namespace
}  // namespace qv
