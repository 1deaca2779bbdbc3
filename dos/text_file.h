// The one reader of the text files a user names (the answers file, an
// emulator's configuration): the file as user_file.h reads it, through its
// lines as text_lines.h takes them, within their bounds.
#pragma once

#include <filesystem>

#include "console/text_lines.h"
#include "host/user_file.h"

namespace qv {

// Reads the file at `path` into `lines` and finishes them; what the lines
// hold and where a bound ended them are theirs to tell. `read` is false,
// with why, when the file could not be read.
host::UserFileRead readTextFile(const std::filesystem::path& path, TextLines& lines);

}  // namespace qv
