// qv-install: the installer of Quennoral Vistrak on a terminal or in the
// Windows console, over host folders that stand in for DOS drives.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/run_ending.h"
#include "app/run_setup.h"
#include "app/unattended.h"
#include "dialogue/exits.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "flow/run_installer.h"
#include "host/host_environment.h"
#include "host/program_entry.h"
#include "host/text_output.h"

namespace {

// Text for the user, as the host shows it (UTF-16 in a Windows console).
void say(int stream, const std::string& text) { qv::host::writeText(stream, text.data(), text.size()); }

int setupError(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) say(2, "qv-install: " + problem + "\n");
  return qv::kExitSetupError;
}

}  // namespace

int qv::programMain(int argc, char** argv) {
  const qv::Arguments arguments = qv::parseArguments(argc, argv);
  switch (arguments.action) {
    case qv::Arguments::Action::Help: say(1, qv::helpText()); return qv::kExitCompleted;
    case qv::Arguments::Action::Version: say(1, "qv-install " QV_VERSION "\n"); return qv::kExitCompleted;
    case qv::Arguments::Action::Usage:
      say(2, "qv-install: " + arguments.refusal + "\n" + qv::kUsage);
      return qv::kExitSetupError;
    case qv::Arguments::Action::Run: break;
  }

  // The drives are checked before the screen starts, so that every problem
  // can be told at once on a terminal as the user left it.
  std::vector<std::string> problems;
  qv::Unattended unattended(arguments);
  std::unique_ptr<qv::DosMachine> machine =
      qv::setUpRun(arguments, qv::host::processEnvironment(), unattended, problems);
  if (!machine) return setupError(problems);
  std::string error;
  std::unique_ptr<qv::Console> console = unattended.openConsole(error);
  if (!console) return setupError({error});
  if (!unattended.startRecording(error)) {
    console.reset();  // nothing was drawn; give the terminal back before the message
    return setupError({error});
  }
  unattended.connect(*console, *machine);
  qv::DosDiskServices services(*machine, *console);

  int status = qv::kExitFailed;
  qv::InstallState end;
  try {
    status = qv::runInstaller(*console, services, &end);
  } catch (const qv::ReplayMismatch& e) {
    console->handBack();
    return unattended.mismatch(e);
  } catch (const std::exception& e) {
    // The terminal is given back before the message, so that it can be read.
    console->handBack();
    say(2, std::string("qv-install: ") + e.what() + "\n");
    return qv::kExitFailed;
  }
  // What the disks still hold back goes on them now: a run whose last
  // writes failed did not complete.
  for (const std::string& problem : machine->finishWrites()) {
    say(2, "qv-install: " + problem + "\n");
    status = qv::kExitFailed;
  }
  // On the normal screen again: what happened, and where.
  for (const std::string& line : qv::lastLines(status, end, *machine)) say(1, line + "\n");
  return unattended.finish(status);
}
