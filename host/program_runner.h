// Starts a host executable directly (no shell) and hands its output over as
// it arrives, then waits for it to end. One implementation per platform
// (program_runner-<platform>.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_handle.h"

namespace qv {

struct ProgramRun {
  bool started = false;
  int error = 0;     // why it could not be started, as an errno value (EACCES, ENOEXEC...)
  int exitCode = 0;  // its exit status; 128 + signal number when a signal ended it
  // When the host itself refuses to start a program where DOS would have
  // run it, what the host refuses, for the screen ("Windows starts no
  // program in a folder whose path is longer than 258 characters").
  std::string refusal{};
};

// Runs `program` with argv[0] = `name` followed by `arguments`, in the open
// folder `workingFolder` (a relative `program` is found there), with
// standard input from /dev/null and standard output and error into one pipe
// whose bytes go to `output` chunk by chunk. The child gets this process's
// environment, default signal handling, a process group of its own and no
// descriptors but the three standard ones.
ProgramRun runHostProgram(const std::filesystem::path& program, const std::string& name,
                          const std::vector<std::string>& arguments, NativeHandle workingFolder,
                          const std::function<void(std::string_view)>& output);

}  // namespace qv
