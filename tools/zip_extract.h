// Expanding a ZIP archive into a folder, or checking it, the job of the
// self-extracting stub.
#pragma once

#include <cstdint>

#include "tools/sfx_failure.h"

namespace qv::tools {

// Told of each file as it is expanded, and of its bytes as they come.
class ExtractListener {
 public:
  // The archive has been checked and holds this much.
  virtual void started(unsigned long files, std::uint64_t bytes) {
    (void)files;
    (void)bytes;
  }
  virtual void fileStarted(const char* shownName, std::uint64_t size) {
    (void)shownName;
    (void)size;
  }
  virtual void bytesExpanded(unsigned long count) { (void)count; }

 protected:
  ~ExtractListener() = default;
};

enum class ExtractMode {
  Expand,  // write the entries into the destination
  Test,    // expand and check every entry, write nothing
};

// Where a file is written before it is put in place.
enum class TemporaryFiles {
  Unnamed,  // a file with no name (O_TMPFILE) where the file system has them
  Named,    // always a temporary name, as where the file system has none
};

struct ExtractResult {
  bool ok = false;
  unsigned long files = 0;  // files written (or checked)
  unsigned long links = 0;  // links made
  unsigned long totalFiles = 0;
  std::uint64_t totalBytes = 0;  // the files' sizes, from the directory
  Failure failure;
};

// Expands the ZIP held in (or appended to) the file at archivePath into the
// folder destination, replacing files of the same name.
//
// The whole directory is checked before anything is written: names that are
// absolute or hold "..", devices, two entries with the same name (letter
// case aside), encrypted entries and unsupported methods stop the run with
// nothing written. Each file is expanded into a file with no name (or a
// temporary one where the file system cannot do that) and put in place only
// once its data has passed the CRC check, so a damaged entry never leaves a
// partial file under its name. Nothing is written through a link; a link is
// made only where its target, followed from the link's own folder through
// the folder as it will be once the archive is in it (the archive's entries
// under the names they will really have, and what is there already, links
// included), stays inside the folder. The test plans against the same
// folder, so that it refuses what the expansion would; only a failure of
// the system itself (a full disk) can stop an expansion the test passed.
// Set-user-ID, set-group-ID and sticky
// bits are never restored and every folder stays readable, writable and
// searchable by its owner.
ExtractResult extractZip(const char* archivePath, const char* destination, ExtractMode mode, ExtractListener& listener,
                         TemporaryFiles temporaries = TemporaryFiles::Unnamed);

}  // namespace qv::tools
