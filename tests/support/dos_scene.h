// A DOS machine over the drives a test names, with its disk services on a
// simulated console in text mode, in a temporary folder of its own: the
// scene of the disk tests, made again whenever a test puts other disks in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv::test {

class DosScene {
 public:
  // The machine over `config` and services for it, the earlier ones gone;
  // a test failure naming what to fix when the machine cannot be made.
  void makeScene(const MachineConfig& config) {
    services.reset();
    machine.reset();
    std::string error;
    machine = DosMachine::create(config, hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    services = std::make_unique<DosDiskServices>(*machine, console);
    console.setTextMode();
  }

  // The screen rows a command line printed.
  std::vector<std::string> run(const std::string& line) { return commandRows(console, *services, line); }

  // The folder the drives lie in; it goes last, after the machine that
  // holds its images open.
  TempFolder t;
  std::unique_ptr<DosMachine> machine;
  SimulatedConsole console;
  std::unique_ptr<DosDiskServices> services;
};

}  // namespace qv::test
