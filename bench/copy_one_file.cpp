// The timing half of bench/copy_vs_cp.sh: one COPY of BIG.DAT to OUT.DAT in
// the folder given as the argument, through the command interpreter. Prints
// the seconds it took.
#include <chrono>
#include <cstdio>
#include <string>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/command_interpreter.h"
#include "dos/dos_machine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: copy_one_file FOLDER   (the folder holds BIG.DAT)\n", stderr);
    return 2;
  }
  qv::MachineConfig config;
  config.drives = {{'C', {argv[1]}, false}};
  config.hostCwd = argv[1];
  std::string error;
  auto machine = qv::DosMachine::create(config, qv::hostDisks(), error);
  if (!machine) {
    std::fprintf(stderr, "copy_one_file: %s\n", error.c_str());
    return 1;
  }
  qv::SimulatedConsole console;
  console.setTextMode();
  qv::CommandInterpreter interpreter(*machine, console);

  const auto start = std::chrono::steady_clock::now();
  interpreter.run("COPY BIG.DAT OUT.DAT");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const std::string shown = console.rowText(1);
  if (shown.substr(0, 24) != "        1 file(s) copied") {
    std::fprintf(stderr, "copy_one_file: COPY said: %s\n", shown.c_str());
    return 1;
  }
  std::printf("%.4f\n", took.count());
  return 0;
}
