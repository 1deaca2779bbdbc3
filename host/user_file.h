// A file the user names for the program to read (an answers file, an
// emulator's configuration) or to write (a recording). It is opened without
// waiting, so that a named pipe with no program at its other end does not
// hang the program, and read only when it is a regular file: a folder, a
// pipe or a device is named as what it is. One implementation per platform
// (user_file-<platform>.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qv::host {

struct UserFileRead {
  // Read to its end, or as far as the reader of its bytes wanted.
  bool read = false;
  // Otherwise why not, completing "cannot read FILE: ...": the system's
  // reason ("No such file or directory"), or "it is a folder", "it is a
  // named pipe (FIFO)", "it is a device".
  std::string why;
};

// Reads the file at `path` a block at a time into `take`, which returns
// false when it wants no more.
UserFileRead readUserFile(const std::filesystem::path& path, const std::function<bool(std::string_view)>& take);

// Opens the file at `path` for writing from its start (made when missing),
// without waiting for a reader where it is a named pipe; null, with why
// (completing "cannot write FILE: ..."), when it cannot be opened.
std::FILE* openUserFileToWrite(const std::filesystem::path& path, std::string& why);

}  // namespace qv::host
