// The mtools programs (the oracle of the FAT tests) run over images.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/disks/fat/fat_test_bytes.h"

namespace qv::test {

inline std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a command line of the test's own making (quoted paths) through the
// shell, standard error joined to the output.
inline CommandResult run(const std::string& command) {
  CommandResult result;
  const std::string full = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null LC_ALL=C " + command + " 2>&1";
  FILE* pipe = ::popen(full.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs an mtools command, failing the test when it fails.
inline std::string mtools(const std::string& command) {
  const CommandResult r = run(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
  return r.output;
}

inline bool haveProgram(const std::string& name) { return run("command -v " + name + " >/dev/null").status == 0; }

}  // namespace qv::test
