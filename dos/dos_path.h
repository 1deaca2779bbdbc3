// DOS paths as the layer takes them apart: a drive spec, directories from
// the root and a last name, located on the disk in the drive.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dos/dos_fault.h"

namespace qv {

// DOS keeps a drive spec, a backslash and the directory path within 67
// characters ("C:\" and 64 more).
constexpr std::size_t kMaxDirectoryText = 67;

// "SUB\DEEPER" for {"SUB", "DEEPER"}.
std::string joinDosDirs(const std::vector<std::string>& dirs);

// A DOS path taken apart and its directory found on the disk.
struct DosLocation {
  DosFault fault = DosFault::None;
  char drive = 0;                 // upper-case letter
  std::vector<std::string> dirs;  // the directory holding `name`, from the root, DOS names (exists when ok())
  std::string name;               // last element, normalised; empty for "A:", "A:\", "A:\SUB\", "..", "."
  bool wildcard = false;          // `name` holds * or ?

  bool ok() const { return fault == DosFault::None; }
  // "A:\SUB" for the folder, "A:\SUB\NAME.TXT" with the name.
  std::string folderText() const;
  std::string fullText() const;
};

}  // namespace qv
