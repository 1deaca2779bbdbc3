// qv-install: the installer of Quennoral Vistrak on a terminal or in the
// Windows console, over host folders that stand in for DOS drives.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/drive_setup.h"
#include "app/unattended.h"
#include "dialogue/exits.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/drive_settings.h"
#include "flow/run_installer.h"
#include "host/host_environment.h"

namespace {

int setupError(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::fprintf(stderr, "qv-install: %s\n", problem.c_str());
  return qv::kExitSetupError;
}

// After a completed run the current drive and directory are the
// installation's: say where that is on the host.
void tellWhereInstalled(const qv::DosMachine& machine) {
  const char drive = machine.currentDrive();
  const auto folder = machine.hostFolderOf(drive, machine.currentDirectory(drive));
  if (!folder) return;
  // In UTF-8 on every host (a Windows path is wide characters).
  const std::u8string name = folder->u8string();
  std::printf("%c:%s is the host folder %s\n", drive, machine.currentDirectoryText(drive).c_str(),
              std::string(name.begin(), name.end()).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const qv::Arguments arguments = qv::parseArguments(argc, argv);
  switch (arguments.action) {
    case qv::Arguments::Action::Help: std::fputs(qv::kHelp, stdout); return qv::kExitCompleted;
    case qv::Arguments::Action::Version: std::fputs("qv-install " QV_VERSION "\n", stdout); return qv::kExitCompleted;
    case qv::Arguments::Action::Usage:
      std::fprintf(stderr, "qv-install: %s\n%s", arguments.refusal.c_str(), qv::kUsage);
      return qv::kExitSetupError;
    case qv::Arguments::Action::Run: break;
  }

  // The drives are checked before the screen starts, so that every problem
  // can be told at once on a terminal as the user left it.
  std::vector<std::string> problems;
  const std::optional<qv::MachineConfig> config = qv::driveSetup(arguments, qv::host::processEnvironment(), problems);
  if (!config) return setupError(problems);
  std::string error;
  std::unique_ptr<qv::DosMachine> machine = qv::DosMachine::create(*config, error);
  if (!machine) return setupError({error});

  qv::Unattended unattended(arguments);
  if (!unattended.readAnswers(problems)) return setupError(problems);
  std::unique_ptr<qv::Console> console = unattended.openConsole(error);
  if (!console) return setupError({error});
  if (!unattended.startRecording(error)) {
    console.reset();  // nothing was drawn; give the terminal back before the message
    return setupError({error});
  }
  unattended.connect(*console, *machine);
  qv::DosDiskServices services(*machine, *console);

  int status = qv::kExitFailed;
  try {
    status = unattended.finish(qv::runInstaller(*console, services));
  } catch (const qv::ReplayMismatch& e) {
    console->handBack();
    return unattended.mismatch(e);
  } catch (const std::exception& e) {
    // The terminal is given back before the message, so that it can be read.
    console->handBack();
    std::fprintf(stderr, "qv-install: %s\n", e.what());
    return qv::kExitFailed;
  }
  if (status == qv::kExitCompleted) tellWhereInstalled(*machine);
  return status;
}
