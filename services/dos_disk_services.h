// The installer's disk services over the DOS machine: the presence probe
// (listFiles, printed like BASIC's FILES), deletion by pattern, making and
// entering directories; command lines go to the command interpreter.
#pragma once

#include <string_view>

#include "services/command_interpreter.h"
#include "services/disk_services.h"

namespace qv {

class Console;
class DosMachine;

// Codes beyond the four the installer tells apart.
namespace dos_code {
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

 private:
  DosMachine& machine_;
  Console& console_;
  CommandInterpreter interpreter_;
};

}  // namespace qv
