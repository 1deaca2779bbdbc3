// The command line of qv-install: --help (-h, and /? on Windows),
// --version, or a run with its options (--mounts FILE, --record FILE or
// --replay FILE).
#pragma once

#include <optional>
#include <string>

namespace qv {

struct Arguments {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  // --mounts FILE: the drives are the mount lines of this emulator
  // configuration instead of the DOSDRIVE_ variables.
  std::optional<std::string> mountsFile;
  // --record FILE, --replay FILE: an unattended run (unattended.h); at most
  // one of them.
  std::optional<std::string> recordFile;
  std::optional<std::string> replayFile;
  // For Usage: what was wrong, naming the argument refused.
  std::string refusal;
};

Arguments parseArguments(int argc, const char* const* argv);

// The one-line usage message (for standard error) and the --help text, in
// the host's forms (its separator of disks, its data folder, its paths).
extern const char* const kUsage;
std::string helpText();

}  // namespace qv
