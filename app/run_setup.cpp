#include "app/run_setup.h"

#include "disks/host_disks.h"

#include <optional>

#include "app/drive_setup.h"

namespace qv {

std::unique_ptr<DosMachine> setUpRun(const Arguments& arguments, const char* const* environment, Unattended& unattended,
                                     std::vector<std::string>& problems) {
  const std::optional<MachineConfig> config = driveSetup(arguments, environment, problems);
  if (!config) return nullptr;
  std::string error;
  std::unique_ptr<DosMachine> machine = DosMachine::create(*config, hostDisks(), error);
  if (!machine) {
    problems.push_back(error);
    return nullptr;
  }
  if (!unattended.readAnswers(problems)) return nullptr;
  return machine;
}

}  // namespace qv
