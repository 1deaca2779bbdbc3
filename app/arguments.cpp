#include "app/arguments.h"

#include <string_view>
#include <utility>

#include "app/help_forms.h"
#include "console/shown_quote.h"
#include "host/help_options.h"

namespace qv {

Arguments parseArguments(int argc, const char* const* argv) {
  Arguments arguments;
  auto only = [](Arguments::Action action, std::string refusal = {}) {
    Arguments a;
    a.action = action;
    a.refusal = std::move(refusal);
    return a;
  };
  auto usage = [&](std::string refusal) { return only(Arguments::Action::Usage, std::move(refusal)); };
  if (argc == 2 && isHelpOption(argv[1])) return only(Arguments::Action::Help);
  if (argc == 2 && std::string_view(argv[1]) == "--version") return only(Arguments::Action::Version);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::string>* slot = nullptr;
    std::string_view name;
    for (auto [option, field] : {std::pair{std::string_view("--mounts"), &arguments.mountsFile},
                                 std::pair{std::string_view("--record"), &arguments.recordFile},
                                 std::pair{std::string_view("--replay"), &arguments.replayFile}}) {
      if (arg == option || (arg.starts_with(option) && arg.substr(option.size(), 1) == "=")) {
        slot = field;
        name = option;
      }
    }
    if (slot == nullptr) {
      if (isHelpOption(argv[i]) || arg == "--version")
        return usage(std::string(arg) + " is given with other arguments: give it alone");
      if (arg.empty()) return usage("an empty argument is not one qv-install takes: leave it out");
      return usage("unknown argument " + shown(arg) + ": give one that the usage below names");
    }
    std::optional<std::string> file;
    if (arg == name && i + 1 < argc)
      file = argv[++i];
    else if (arg != name)
      file = std::string(arg.substr(name.size() + 1));
    if (!file || file->empty())
      return usage(std::string(name) + " needs a file: give it as " + std::string(name) + " FILE");
    if (*slot) return usage(std::string(name) + " is given twice: give it once");
    *slot = std::move(file);
  }
  if (arguments.recordFile && arguments.replayFile)
    return usage("--record and --replay are given together: give one of them");
  return arguments;
}

const char* const kUsage = "usage: qv-install [--mounts FILE] [--record FILE | --replay FILE] | --help | --version\n";

std::string helpText() {
  return std::string(kUsage) +
         "\n"
         "Installs Quennoral Vistrak (QV) from its distribution disks. The installer\n"
         "asks its questions on an 80 x 25 screen in this terminal or console\n"
         "window. Typed in a distribution folder with no setting at all, it installs\n"
         "from A: (that folder) to the hard disk C:.\n"
         "\n"
         "Drives:\n"
         "  DOSDRIVE_A ... DOSDRIVE_Z  the host folder that is the root of that drive.\n"
         "                             Several folders separated by " +
         help::kDiskSeparator +
         " make the drive\n"
         "                             removable: a stack of disks, the first one in;\n"
         "                             a missing one is the drive with its door open.\n"
         "                             A file among them is a disk image (a diskette,\n"
         "                             a hard disk, a CD), read-only. Relative\n"
         "                             folders are taken from the folder qv-install\n"
         "                             is started in.\n"
         "  Without any of them, A: is the folder qv-install is started in.\n" +
         help::kDefaultHardDisk +
         "  on no drive, the first drive with an image is, at its root.\n"
         "  The settings are checked before the screen starts, and every problem is\n"
         "  told at once.\n"
         "  --mounts FILE  take the drives from the mount lines of the [autoexec]\n"
         "                 section of a DOSBox configuration file, as the emulator\n" +
         help::kMountExamples +
         "                 instead of the DOSDRIVE_ variables.\n"
         "\n"
         "Unattended installations:\n"
         "  --record FILE  run as usual and write every key pressed, with the screen\n"
         "                 it answered, to FILE: an answers file, one key a line.\n"
         "  --replay FILE  run the installation with the keys of FILE. On a terminal\n"
         "                 the screens are drawn as usual; without one, each screen\n"
         "                 is printed as text when it waits for a key. A key the\n"
         "                 screen does not take, or a file that runs out, ends the\n"
         "                 run with status 2 and a message naming the line.\n"
         "\n"
         "Keys:\n"
         "  A Y/N question takes Y, N and Return, which takes the answer shown in\n"
         "  [ ]; the distribution drive A to H and Return (A:); the target drive C to\n"
         "  G only. Escape at any of them ends the installation. In the directory\n"
         "  name, Backspace or Left erases the last character, Escape erases the\n"
         "  whole entry and the entry goes on, Return ends it. \"Press any key\" takes\n"
         "  any key, F1 and Escape included; a recovery menu only its digits. Other\n"
         "  keys, F1 and the cursor keys among them, answer no question.\n"
         "  F12 puts the next disk of a removable drive's stack in; with several\n"
         "  removable drives, Shift+F12 (or Ctrl+\\ where the terminal sends nothing\n"
         "  for it) selects the drive F12 acts on. Row 26 shows which disk is in each\n"
         "  drive, which drive is selected and where the default C: lies, when the\n"
         "  window has 26 rows. Ctrl+C is an ordinary key, as on the PC.\n"
         "\n"
         "Exit status:\n"
         "  0  the installation was completed\n"
         "  1  the installation was not successful\n"
         "  2  it could not start (no terminal or console, wrong drive settings, no\n"
         "     hard disk C:, an argument it does not take), or an answers file could\n"
         "     not be read or written or did not fit the run\n"
         "  3  the user ended it (Escape at a question, Terminate in a menu, or No\n"
         "     to going on or to entering the answers again)\n";
}

}  // namespace qv
