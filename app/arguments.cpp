#include "app/arguments.h"

#include <string_view>

namespace qv {

Arguments parseArguments(int argc, const char* const* argv) {
  Arguments arguments;
  auto usage = [] { return Arguments{Arguments::Action::Usage, std::nullopt}; };
  if (argc == 2 && std::string_view(argv[1]) == "--help") return {Arguments::Action::Help, std::nullopt};
  if (argc == 2 && std::string_view(argv[1]) == "--version") return {Arguments::Action::Version, std::nullopt};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::string> file;
    if (arg == "--mounts" && i + 1 < argc)
      file = argv[++i];
    else if (arg.starts_with("--mounts="))
      file = std::string(arg.substr(9));
    if (!file || file->empty() || arguments.mountsFile) return usage();
    arguments.mountsFile = std::move(file);
  }
  return arguments;
}

const char* const kUsage = "usage: qv-install [--mounts FILE] | --help | --version\n";

const char* const kHelp =
    "usage: qv-install [--mounts FILE] | --help | --version\n"
    "\n"
    "Installs Quennoral Vistrak (QV) from its distribution disks. The installer\n"
    "asks its questions on an 80 x 25 screen in this terminal. Typed in a\n"
    "distribution folder with no setting at all, it installs from A: (that\n"
    "folder) to the hard disk C:.\n"
    "\n"
    "Drives:\n"
    "  DOSDRIVE_A ... DOSDRIVE_Z  the host folder that is the root of that drive.\n"
    "                             Several folders separated by ':' make the drive\n"
    "                             removable: a stack of disks, the first one in;\n"
    "                             a missing one is the drive with its door open.\n"
    "                             Relative folders are taken from the folder\n"
    "                             qv-install is started in.\n"
    "  Without any of them, A: is the folder qv-install is started in.\n"
    "  Without DOSDRIVE_C, C: is the folder qv-install/C in your data folder,\n"
    "  $XDG_DATA_HOME/qv-install/C or else ~/.local/share/qv-install/C, made\n"
    "  when first used. The current folder must lie on one of the drives; it\n"
    "  is the current drive and directory at start. The settings are checked\n"
    "  before the screen starts, and every problem is told at once.\n"
    "  --mounts FILE  take the drives from the mount lines of the [autoexec]\n"
    "                 section of a DOSBox configuration file, as the emulator\n"
    "                 mounts them (mount c ~/dos, mount a /media/floppy -t\n"
    "                 floppy), instead of the DOSDRIVE_ variables.\n"
    "\n"
    "Keys:\n"
    "  Return accepts the default answer shown in [ ]; Escape at a Y/N or a\n"
    "  drive question ends the installation; F12 puts the next disk of a\n"
    "  removable drive's stack in (row 26 shows which disk is in, and where\n"
    "  the default C: lies, when the window has 26 rows). Ctrl+C is an\n"
    "  ordinary key, as on the PC.\n"
    "\n"
    "Exit status:\n"
    "  0  the installation was completed\n"
    "  1  the installation was not successful\n"
    "  2  it could not start (no terminal, wrong drive settings, bad argument)\n"
    "  3  the user ended it (Escape at a question, Terminate in a menu, or No\n"
    "     to going on or to entering the answers again)\n";

}  // namespace qv
