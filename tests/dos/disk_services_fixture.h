// The scene of the disk services tests: C: is a hard disk with \QV current;
// A: a stack of two disk folders and an empty slot; a folder outside every
// drive holds a file a link points to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "tests/support/links.h"
#include "tests/support/temp_drive.h"

namespace qv {

namespace fs = std::filesystem;

inline constexpr ServiceError kBadFileName = static_cast<ServiceError>(dos_code::kBadFileName);

inline std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

class DiskServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outside.file("SECRET.FOX", "keep");
    c.folder("QV");
    test::makeFolderLink(outside.path(), c / "ESCAPE");
    disk1.file("QUENVIS1.EXE");
    disk1.file("QV_READ.ME");
    disk2.file("QUENVIS2.EXE");
    std::string error;
    machine = DosMachine::create({{{'A', {disk1.path(), disk2.path(), ""}, true}, {'C', {c.path()}, false}}, c / "QV"},
                                 hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    services = std::make_unique<DosDiskServices>(*machine, console);
    console.setTextMode();
    console.setColours(7, 1);
  }
  std::set<std::string> everything() const {
    std::set<std::string> all;
    for (const auto* f : {&outside, &c, &disk1, &disk2})
      for (const auto& p : f->snapshot()) all.insert(f->path().string() + "/" + p);
    return all;
  }

  test::TempFolder outside, c, disk1, disk2;
  std::unique_ptr<DosMachine> machine;
  SimulatedConsole console;
  std::unique_ptr<DosDiskServices> services;
};

}  // namespace qv
