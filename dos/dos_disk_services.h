// The installer's disk services over the DOS machine: the presence probe
// (listFiles, printed like BASIC's FILES), deletion by pattern, making and
// entering directories; command lines go to the command interpreter.
//
// How they read:
//  - a pattern's drive spec is optional; "*.*" is added after a final ":" or
//    "\" (and to an empty pattern);
//  - listFiles prints the matches sorted by DOS name (the host keeps no DOS
//    directory order), with "." and ".." first in a subdirectory when the
//    pattern matches them, as DOS does for "*.*"; a directory that matches
//    is one cell marked <DIR>, its contents are not listed;
//  - codes: 53 nothing matches, 71 the drive does not answer, 68 a letter
//    that names no drive, 76 a directory part that does not exist, 64 a bad
//    name, 72 a disk that cannot be read (an image that is damaged or holds
//    no FAT volume); deleteFiles deletes every match it may and then reports
//    70 when some could not go (a file that nobody may write is read-only
//    for DOS; those stay; on an image disk, write-protected, every match
//    stays); makeDirectory refuses with 5 and changeDirectory with 76,
//    whatever the reason.
#pragma once

#include <string_view>

#include "dos/command_interpreter.h"
#include "dos/disk_services.h"

namespace qv {

class Console;
class DosMachine;

// Codes beyond the four the installer tells apart.
namespace dos_code {
constexpr int kDiskFull = 61;
constexpr int kBadFileName = 64;
constexpr int kPathFileAccessError = 75;
}  // namespace dos_code

class DosDiskServices : public DiskServices {
 public:
  DosDiskServices(DosMachine& machine, Console& console);

  void runCommand(std::string_view commandLine) override;
  ServiceResult listFiles(std::string_view pattern) override;
  ServiceResult deleteFiles(std::string_view pattern) override;
  ServiceResult makeDirectory(std::string_view name) override;
  ServiceResult changeDirectory(std::string_view name) override;
  int errorLevel() const override;
  char currentDrive() const override;

 private:
  DosMachine& machine_;
  Console& console_;
  CommandInterpreter interpreter_;
};

}  // namespace qv
