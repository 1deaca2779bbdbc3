// Copies one host file so that the destination name only ever holds a whole
// file: the data goes to a hidden temporary beside the destination, which is
// renamed into place once everything is written.
#pragma once

#include <string>

namespace qv {

enum class CopyOutcome {
  Copied,
  SourceUnreadable,       // the source could not be opened or read
  DestinationUnwritable,  // the temporary could not be made, written or renamed
  DiskFull,               // no space left, or the file would exceed a size limit
};

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::Copied;
  int error = 0;  // errno of the failure; 0 on success
};

// The prefix of the temporary's name. It holds a leading dot and more than
// three characters after it, so it is never a valid DOS name.
inline constexpr const char* kCopyTemporaryPrefix = ".qvcopy-";

// Copies the entry `sourceName` of the open folder `sourceFolder` to the
// entry `destinationName` of the open folder `destinationFolder` (plain host
// names inside those folders; no link is followed). The destination gets the
// source's permission bits (not its set-ID or sticky bits) and the owner's
// write permission. When the copy fails, the destination keeps its previous
// content (or still does not exist) and no temporary is left behind.
CopyResult copyHostFile(int sourceFolder, const std::string& sourceName, int destinationFolder,
                        const std::string& destinationName);

}  // namespace qv
