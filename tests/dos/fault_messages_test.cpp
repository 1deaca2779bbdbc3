// Every fault a disk can meet, as the interpreter and the disk services
// tell it: disks in memory fail where each case says, and the screen and the
// error codes are DOS's. One table for the one place where faults become
// words.
#include "dos/fault_messages.h"

#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "tests/support/dos_screen.h"
#include "tests/support/memory_disk.h"

namespace qv {
namespace {

// A: and C:, disks in memory; A: current.
class FaultRun {
 public:
  // The members are built before this body runs, so a and c already name disks in the set, and
  // both are filled before start() makes a machine over them.
  FaultRun() {
    a.file("QUENVIS1.EXE", "one").file("SUB\\INNER.TXT", "inner").file("SETUP.EXE", "MZ");
    // The folder has to exist for a copy to C:\QV to land inside it: QUENVIS1.EXE then goes to
    // QV\QUENVIS1.EXE, the path on which the write faults are set.
    c.folder("QV");
  }

  std::vector<std::string> run(const std::string& line) {
    // A case may run a line of its own before the one under test. Both go to the same machine, so
    // the current drive carries over from one to the next.
    start();
    return test::commandRows(console, *services, line);
  }

  DosDiskServices& start() {
    // The machine is made on the first call only; later calls hand back the same services, with
    // whatever state earlier commands left.
    if (!machine) {
      std::string error;
      // The host's working directory, /elsewhere, lies on neither disk, so it does not pick the
      // current drive. A: is removable and C: is fixed.
      machine =
          DosMachine::create({{{'A', {"/memory/a"}, true}, {'C', {"/memory/c"}, false}}, "/elsewhere"}, disks, error);
      EXPECT_TRUE(machine) << error;
      services = std::make_unique<DosDiskServices>(*machine, console);
      console.setTextMode();
    }
    return *services;
  }

  test::MemoryDisks disks;
  // This reference is taken before the second disk is added and used long after, so the set must
  // keep a disk in place as it grows.
  test::MemoryDisk& a = disks.add("/memory/a");
  test::MemoryDisk& c = disks.add("/memory/c");
  std::unique_ptr<DosMachine> machine;
  SimulatedConsole console;
  // Declared last and so destroyed first: the services are built over the machine and the console,
  // which must outlive them, as the disks must outlive the machine.
  std::unique_ptr<DosDiskServices> services;
};

using Lines = std::vector<std::string>;
// The tally that still follows when one file fails, as with a full or write-protected disk.
// ReadError, NotReady and Unformatted end the whole copy instead, and their cases expect no tally
// at all.
const std::string kNone = "        0 file(s) copied";

TEST(FaultMessages, OfTheInterpreter) {
  struct Case {
    std::string what;
    // Sets the fault on the disks of a machine that is already running; it may also add files or
    // run commands first.
    std::function<void(FaultRun&)> fail;
    std::string line;
    // The whole output of the line, row by row, so an extra row fails the case as surely as a
    // missing one.
    Lines screen;
  };
  // The words depend on the side that fails as well as on the fault: ReadError on the source gives
  // "Data error reading drive A", and the same fault on the destination gives "Data error writing
  // drive C". In the case of the second file, A.TXT is added last but copied first, and its
  // success earns no tally once INNER.TXT fails.
  const std::vector<Case> cases = {
      {"a copy that works", [](FaultRun&) {}, "COPY A:QUENVIS1.EXE C:\\QV", {"        1 file(s) copied"}},
      {"a file that cannot be read",
       [](FaultRun& r) { r.a.failRead("QUENVIS1.EXE", DosFault::ReadError); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"Data error reading drive A"}},
      {"a disk with no file system",
       [](FaultRun& r) { r.a.failDirectory("", DosFault::Unformatted); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"General failure reading drive A"}},
      {"a file that went while it was copied",
       [](FaultRun& r) { r.a.failRead("QUENVIS1.EXE", DosFault::FileNotFound); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"File not found - QUENVIS1.EXE", kNone}},
      {"a disk that takes no writes",
       [](FaultRun& r) { r.c.refuseWrites(DosFault::WriteProtected); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"Write protect error writing drive C", kNone}},
      {"a full disk",
       [](FaultRun& r) { r.c.failWrite("QV\\QUENVIS1.EXE", DosFault::DiskFull); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"Insufficient disk space", kNone}},
      {"a read-only destination",
       [](FaultRun& r) { r.c.failWrite("QV\\QUENVIS1.EXE", DosFault::AccessDenied); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"Access denied", kNone}},
      {"a name that cannot be made",
       [](FaultRun& r) { r.c.failWrite("QV\\QUENVIS1.EXE", DosFault::CannotCreate); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"File creation error", kNone}},
      {"a copy onto itself",
       [](FaultRun& r) { r.c.failWrite("QV\\QUENVIS1.EXE", DosFault::SameFile); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"File cannot be copied onto itself", kNone}},
      {"a destination that stops answering",
       [](FaultRun& r) { r.c.failWrite("QV\\QUENVIS1.EXE", DosFault::NotReady); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"Not ready writing drive C"}},
      {"a destination that cannot be written",
       [](FaultRun& r) { r.c.failWrite("QV\\X.EXE", DosFault::ReadError); },
       "COPY A:QUENVIS1.EXE C:\\QV\\X.EXE",
       {"Data error writing drive C"}},
      {"a second file that fails",
       [](FaultRun& r) { r.a.failRead("SUB\\INNER.TXT", DosFault::ReadError).file("SUB\\A.TXT", "a"); },
       "COPY A:\\SUB C:\\QV",
       {"A:\\SUB\\A.TXT", "A:\\SUB\\INNER.TXT", "Data error reading drive A"}},
      {"a drive with no disk",
       [](FaultRun& r) { r.a.setReady(false); },
       "COPY A:QUENVIS1.EXE C:\\QV",
       {"Not ready reading drive A"}},
      {"a switch to a drive with no disk",
       [](FaultRun& r) {
         // Leaves A: while its disk is still there, so that the line under test is a real switch
         // back to a drive that has since lost its disk.
         r.run("C:");
         r.a.setReady(false);
       },
       "A:",
       {"Not ready reading drive A"}},
      {"a program on a disk with no file system",
       [](FaultRun& r) { r.a.failDirectory("", DosFault::Unformatted); },
       "SETUP",
       {"General failure reading drive A"}},
      {"a program on a directory that cannot be read",
       [](FaultRun& r) { r.a.failDirectory("SUB\\", DosFault::ReadError); },
       "A:\\SUB\\TOOL",
       {"Data error reading drive A"}},
      {"a program on an image that takes no writes",
       [](FaultRun& r) { r.a.refuseWrites(DosFault::WriteProtected); },
       "SETUP",
       {"Access denied"}},
      // The memory disks' opener makes no host folder for its private copy.
      {"a program on an image with no host folder for its copy", [](FaultRun&) {}, "SETUP", {"Access denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new run for each case, so that no fault, file or current drive leaks into the next.
    FaultRun r;
    // The machine is made while both disks still work. With the fault set first, its creation
    // would meet the fault, not the command under test.
    r.start();
    c.fail(r);
    EXPECT_EQ(r.run(c.line), c.screen);
  }
}

// The same kind of faults met by direct calls to the services: the error code is checked and
// nothing on the screen.
TEST(FaultMessages, OfTheDiskServices) {
  struct Case {
    std::string what;
    std::function<void(FaultRun&)> fail;
    std::function<ServiceResult(DosDiskServices&)> call;
    // An empty ServiceResult stands for success, as in the case of the directory made in memory.
    ServiceResult result;
  };
  // Both deletions meet the same write-protected disk. A:*.EXE matches QUENVIS1.EXE and SETUP.EXE
  // and is denied, while A:*.DOC matches nothing and gives FileNotFound, so the search must come
  // before the first write.
  const std::vector<Case> cases = {
      {"a probe of a disk with no file system", [](FaultRun& r) { r.a.failDirectory("", DosFault::Unformatted); },
       [](DosDiskServices& s) { return s.listFiles("A:QUENVIS1.EXE"); }, ServiceError::DiskMediaError},
      {"a probe of a drive with no disk", [](FaultRun& r) { r.a.setReady(false); },
       [](DosDiskServices& s) { return s.listFiles("A:QUENVIS1.EXE"); }, ServiceError::DiskNotReady},
      {"a deletion on a disk that takes no writes", [](FaultRun& r) { r.a.refuseWrites(DosFault::WriteProtected); },
       [](DosDiskServices& s) { return s.deleteFiles("A:*.EXE"); }, ServiceError::PermissionDenied},
      {"a deletion of nothing", [](FaultRun& r) { r.a.refuseWrites(DosFault::WriteProtected); },
       [](DosDiskServices& s) { return s.deleteFiles("A:*.DOC"); }, ServiceError::FileNotFound},
      {"a directory on a disk that takes no writes", [](FaultRun& r) { r.c.refuseWrites(DosFault::WriteProtected); },
       [](DosDiskServices& s) { return s.makeDirectory("C:\\NEW"); }, ServiceError::CannotCreateDirectory},
      {"a directory made in memory", [](FaultRun&) {}, [](DosDiskServices& s) { return s.makeDirectory("C:\\NEW"); },
       ServiceResult{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultRun r;
    DosDiskServices& services = r.start();
    c.fail(r);
    EXPECT_EQ(c.call(services), c.result);
  }
}

}  // namespace
}  // namespace qv
