// The scripted disk services answer as scripted and list as the DOS layer
// does, so that a flow test over them shows what a user would see.
#include "tests/support/scripted_disk_services.h"

#include <gtest/gtest.h>

#include "tests/support/installer_harness.h"

namespace qv::test {
namespace {

TEST(ScriptedDiskServices, ResultsInTurnTheLastStandsAndTheNewestScriptWins) {
  ScriptedDiskServices disk;
  disk.script(DiskCall::List, "A:*", {ServiceError::DiskNotReady, ServiceError::FileNotFound, {}});
  disk.script(DiskCall::List, "a:quenvis?.exe", {failure(75)});
  disk.script(DiskCall::ChangeDirectory, "\\QV", {ServiceError::PathNotFound});

  EXPECT_EQ(disk.listFiles("A:QUENVIS2.EXE"), failure(75));  // letters in either case
  EXPECT_EQ(disk.listFiles("A:MANUALS.EXE"), ServiceError::DiskNotReady);
  EXPECT_EQ(disk.listFiles("A:QUENVIS10.EXE"), ServiceError::FileNotFound);  // ? is one character
  EXPECT_EQ(disk.listFiles("A:MANUALS.EXE"), ServiceResult{});
  EXPECT_EQ(disk.listFiles("A:MANUALS.EXE"), ServiceResult{});
  EXPECT_EQ(disk.listFiles("B:MANUALS.EXE"), ServiceResult{});  // unscripted
  EXPECT_EQ(disk.changeDirectory("\\QV"), ServiceError::PathNotFound);
  EXPECT_EQ(disk.makeDirectory("\\QV"), ServiceResult{});  // another call, another script
  EXPECT_EQ(disk.deleteFiles("A:MANUALS.EXE"), ServiceResult{});
  disk.runCommand("QUENVIS1");
  disk.setErrorLevel(3);
  EXPECT_EQ(disk.errorLevel(), 3);

  EXPECT_EQ(disk.calls, (std::vector<std::string>{"list A:QUENVIS2.EXE", "list A:MANUALS.EXE", "list A:QUENVIS10.EXE",
                                                  "list A:MANUALS.EXE", "list A:MANUALS.EXE", "list B:MANUALS.EXE",
                                                  "cd \\QV", "md \\QV", "delete A:MANUALS.EXE", "run QUENVIS1"}));
  EXPECT_EQ(disk.callsOf("list B:"), std::vector<std::string>{"MANUALS.EXE"});
}

// A found file and a failure leave the screen and the cursor as the DOS
// layer's listing of the same file does (the free space is the host's, so
// it is taken from the real listing).
TEST(ScriptedDiskServices, ListsLikeTheDosLayer) {
  for (const char* pattern : {"A:QV_READ.ME", "a:\\qv_invoi", "MISSING.EXE"}) {
    SCOPED_TRACE(pattern);
    InstallerHarness real;
    real.console().setTextMode();
    real.console().moveCursor(9, 73);
    const ServiceResult realResult = real.disk().listFiles(pattern);
    ASSERT_EQ(realResult.ok(), std::string_view(pattern) != "MISSING.EXE");

    SimulatedConsole console;
    ScriptedDiskServices disk(&console);
    for (int r = 1; r <= 25; ++r)
      if (const auto at = real.row(r).find(" Bytes free"); at != std::string::npos)
        disk.setFreeBytes(std::stoull(real.row(r).substr(0, at)));
    disk.script(DiskCall::List, "*", {realResult});
    console.setTextMode();
    console.moveCursor(9, 73);
    EXPECT_EQ(disk.listFiles(pattern), realResult);

    for (int r = 1; r <= 25; ++r) EXPECT_EQ(console.rowText(r), real.row(r)) << "row " << r;
    EXPECT_EQ(console.screen().cursorRow(), real.console().screen().cursorRow());
    EXPECT_EQ(console.screen().cursorCol(), real.console().screen().cursorCol());
  }
}

}  // namespace
}  // namespace qv::test
