// DOS paths as the layer takes them apart: a drive spec, directories from
// the root and a last name, located on the host.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// DOS keeps a drive spec, a backslash and the directory path within 67
// characters ("C:\" and 64 more).
constexpr std::size_t kMaxDirectoryText = 67;

// "SUB\DEEPER" for {"SUB", "DEEPER"}.
std::string joinDosDirs(const std::vector<std::string>& dirs);

// Why a DOS path could not be located.
enum class DosFault {
  None,
  InvalidName,   // a bad character, a second dot, an empty element, a wildcard before the last element
  NoSuchDrive,   // the letter names no drive
  NotReady,      // no disk in the drive, or its folder cannot be read
  PathNotFound,  // a directory element does not exist (or the current directory vanished)
  PathTooLong,   // the directory would be more than 67 characters as "C:\DIR\..."
  Unformatted,   // the disk holds no FAT volume (an image of zeros, of 3 bytes, of something else)
  ReadError,     // what the disk holds cannot be read whole (a damaged image)
};

// A DOS path taken apart and found on the host.
struct DosLocation {
  DosFault fault = DosFault::None;
  char drive = 0;                    // upper-case letter
  std::vector<std::string> dirs;     // the folder holding `name`, from the root, DOS names
  std::filesystem::path hostFolder;  // that folder on the host (exists when ok()); empty on an image disk
  std::string name;                  // last element, normalised; empty for "A:", "A:\", "A:\SUB\", "..", "."
  bool wildcard = false;             // `name` holds * or ?

  bool ok() const { return fault == DosFault::None; }
  // "A:\SUB" for the folder, "A:\SUB\NAME.TXT" with the name.
  std::string folderText() const;
  std::string fullText() const;
};

}  // namespace qv
