// Disk services that exist only in memory: a test scripts what each call
// returns and reads back the calls in order. They stand beside the real DOS
// layer (dos/dos_disk_services.h) so that the flow's reaction to every
// failure code can be shown, including codes no real folder can be made to
// give.
//
//   ScriptedDiskServices disk(&h.console());
//   disk.script(DiskCall::List, "*QUENVIS2.EXE", {ServiceError::DiskNotReady, {}});
//   disk.script(DiskCall::MakeDirectory, "\\QV", {failure(75)});
//   h.useDisk(disk);
//
// Calls no script matches succeed. Commands are recorded and do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dos/disk_services.h"
#include "tests/support/service_call_log.h"

namespace qv::test {

enum class DiskCall { List, Delete, MakeDirectory, ChangeDirectory };

// A failure with any DOS code, one the installer names or not (75, say).
constexpr ServiceResult failure(int code) { return ServiceResult(static_cast<ServiceError>(code)); }

class ScriptedDiskServices : public DiskServices, public ServiceCallLog {
 public:
  // With a console, listFiles prints at its cursor as the DOS layer does: it
  // ends the line and, on success, lists the name it was given (without its
  // drive and directory) and a free-space line.
  explicit ScriptedDiskServices(Console* console = nullptr) : console_(console) {}

  // Calls of `call` whose argument matches `pattern` (* any run of
  // characters, ? any one, letters in either case) return `results` in turn;
  // the last one stands for every later such call. Of several scripts that
  // match, the newest is used.
  void script(DiskCall call, std::string_view pattern, std::vector<ServiceResult> results);
  // The ERRORLEVEL every command leaves.
  void setErrorLevel(int level) { errorLevel_ = level; }
  // The free space a listing shows.
  void setFreeBytes(std::uint64_t bytes) { freeBytes_ = bytes; }

  void runCommand(std::string_view commandLine) override;
  ServiceResult listFiles(std::string_view pattern) override;
  ServiceResult deleteFiles(std::string_view pattern) override;
  ServiceResult makeDirectory(std::string_view name) override;
  ServiceResult changeDirectory(std::string_view name) override;
  int errorLevel() const override { return errorLevel_; }
  // A drive spec alone as a command makes that drive current; A: at first.
  char currentDrive() const override { return currentDrive_; }

 private:
  struct Script {
    DiskCall call;
    std::string pattern;
    std::vector<ServiceResult> results;
    std::size_t used = 0;
  };
  ServiceResult answer(DiskCall call, std::string_view argument);
  void printListing(std::string_view pattern);

  Console* console_;
  std::vector<Script> scripts_;
  int errorLevel_ = 0;
  char currentDrive_ = 'A';
  std::uint64_t freeBytes_ = 1213952;
};

}  // namespace qv::test
