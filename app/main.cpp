// qv-install: the installer of Quennoral Vistrak on a terminal, over host
// folders that stand in for DOS drives.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/terminal_console.h"
#include "dialogue/exits.h"
#include "flow/run_installer.h"
#include "services/dos_disk_services.h"
#include "services/dos_machine.h"

namespace {

constexpr const char* kUsage = "usage: qv-install [--help | --version]\n";

void printHelp() {
  std::fputs(
      "usage: qv-install [--help | --version]\n"
      "\n"
      "Installs Quennoral Vistrak (QV) from its distribution disks. The installer\n"
      "takes no arguments: it asks its questions on an 80 x 25 screen in this\n"
      "terminal.\n"
      "\n"
      "Drives:\n"
      "  DOSDRIVE_A ... DOSDRIVE_Z  the host folder that is the root of that drive.\n"
      "                             Several folders separated by ':' make the drive\n"
      "                             removable: a stack of disks, the first one in.\n"
      "                             Without any of them, A: is the current folder.\n"
      "  The current folder must lie on one of the drives; it is the current drive\n"
      "  and directory at start.\n"
      "\n"
      "Keys:\n"
      "  Return accepts the default answer shown in [ ]; Escape at a Y/N or a\n"
      "  drive question ends the installation; F12 puts the next disk of a\n"
      "  removable drive's stack in (row 26 shows which disk is in, when the\n"
      "  window has 26 rows). Ctrl+C is an ordinary key, as on the PC.\n"
      "\n"
      "Exit status:\n"
      "  0  the installation was completed\n"
      "  1  the installation was not successful\n"
      "  2  it could not start (no terminal, wrong drive settings, bad argument)\n"
      "  3  the user ended it (Escape at a question, Terminate in a menu, or No\n"
      "     to going on or to entering the answers again)\n",
      stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
      printHelp();
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::fputs("qv-install " QV_VERSION "\n", stdout);
      return 0;
    }
    std::fputs(kUsage, stderr);
    return qv::kExitSetupError;
  }

  std::string error;
  std::unique_ptr<qv::TerminalConsole> console = qv::TerminalConsole::open(error);
  if (!console) {
    std::fprintf(stderr, "qv-install: %s\n", error.c_str());
    return qv::kExitSetupError;
  }
  std::unique_ptr<qv::DosMachine> machine = qv::DosMachine::fromEnvironment(error);
  if (!machine) {
    console.reset();  // nothing was drawn; give the terminal back before the message
    std::fprintf(stderr, "qv-install: %s\n", error.c_str());
    return qv::kExitSetupError;
  }
  console->setMachineStatus(machine.get());
  qv::DosDiskServices services(*machine, *console);

  try {
    return qv::runInstaller(*console, services);
  } catch (const std::exception& e) {
    // The terminal is given back before the message, so that it can be read.
    console->handBack();
    std::fprintf(stderr, "qv-install: %s\n", e.what());
    return qv::kExitFailed;
  }
}
