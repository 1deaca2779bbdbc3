// Copies one host file so that the destination name only ever holds a whole
// file: the data goes to a hidden temporary beside the destination, which is
// renamed into place once everything is written.
#pragma once

#include <cstddef>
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

// A file written from chunks that come from elsewhere (a diskette image),
// under the same rule: the chunks go to a hidden temporary beside the
// destination, which takes the destination's name only when commit() is
// called after the last one. Dropped without commit(), or after a failure,
// it leaves no trace.
class HostFileWriter {
 public:
  // Starts the temporary in the open folder `folder`; failed() tells.
  explicit HostFileWriter(int folder);
  ~HostFileWriter();
  HostFileWriter(const HostFileWriter&) = delete;
  HostFileWriter& operator=(const HostFileWriter&) = delete;

  // The first failure, once there is one; later calls do nothing.
  bool failed() const { return result_.outcome != CopyOutcome::Copied; }
  const CopyResult& result() const { return result_; }

  bool write(const void* data, std::size_t size);
  // Gives the file the permission bits `mode` and its name `name` in the
  // folder (replacing a file of that name). The outcome of the whole write.
  CopyResult commit(const std::string& name, unsigned mode);

 private:
  void discard();

  int folder_;
  int fd_ = -1;
  std::string temporary_;
  CopyResult result_;
};

}  // namespace qv
