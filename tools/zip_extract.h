// Expanding a ZIP archive into a folder, the job of the self-extracting stub.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace qv::tools {

struct ExtractResult {
  bool ok = false;
  int filesWritten = 0;
  std::string error;  // what went wrong, for the user; empty when ok
};

// Expands the ZIP held in (or appended to) the file at archivePath into
// destination. Existing files are replaced. Each file is written under a
// temporary name and renamed into place once its data has passed the CRC
// check, so a damaged entry never leaves a partial or corrupt file behind
// under its own name (an older file of that name stays as it was). Entries
// with ".." or an absolute path, links that lead out of the destination and
// writes through a link are refused. One line per file goes to progress.
ExtractResult extractZip(const std::filesystem::path& archivePath, const std::filesystem::path& destination,
                         std::ostream& progress);

}  // namespace qv::tools
