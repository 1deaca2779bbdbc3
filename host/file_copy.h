// Writes host files so that the destination name only ever holds a whole
// file: the data goes to a hidden temporary beside the destination, which is
// renamed into place once everything is written, or removed on failure.
// One implementation per platform (file_copy-<platform>.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/host_handle.h"

namespace qv {

enum class CopyOutcome {
  Copied,
  SourceUnreadable,       // the source could not be opened or read
  DestinationUnwritable,  // the temporary could not be made, written or renamed
  DiskFull,               // no space left, or the file would exceed a size limit
};

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::Copied;
  // The system's reason as an errno value (EACCES, EROFS, ENOSPC...; each
  // platform's own codes are given as these); 0 on success.
  int error = 0;
};

// The prefix of the temporary's name. It holds a leading dot and more than
// three characters after it, so it is never a valid DOS name.
inline constexpr const char* kCopyTemporaryPrefix = ".qvcopy-";

// A new file written chunk by chunk into a temporary beside its destination
// `name` in the open folder `folder`, then put in place by finish(). Until
// then the destination keeps its previous content (or still does not
// exist); a writer that fails, or goes without finish(), leaves nothing
// behind. The file gets the permissions a new file of this user gets, and
// its owner may write it.
class FileWriter {
 public:
  // Makes the temporary (no link is followed); status() tells whether it
  // could be made.
  FileWriter(NativeHandle folder, std::string name);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Appends bytes; false once anything has failed (status() tells what).
  bool write(std::string_view bytes);
  // The file is a program: finish() lets those who may read it run it too,
  // where the host keeps such a right (a DOS program copied out of a
  // diskette image has none of its own to carry over).
  void makeExecutable() { executable_ = true; }
  // Puts the whole file in place under its name; on failure nothing is
  // left behind. Once only.
  CopyResult finish();
  // Drops the temporary; the destination stays as it was.
  void discard();

  // Copied while all is well so far.
  const CopyResult& status() const { return status_; }

 private:
  friend CopyResult copyHostFile(NativeHandle, const std::string&, NativeHandle, const std::string&);
  bool fail(CopyOutcome outcome, int error);

  NativeHandle folder_;
  std::string name_;
  std::string temporary_;
  HostHandle file_;
  CopyResult status_;
  unsigned permissions_ = 0;  // what finish() gives the file (platform's meaning)
  bool executable_ = false;
};

// A regular file entry of an open folder, read from its start. No link is
// followed, and nothing but a regular file is opened (a pipe put in its
// place does not block).
class FileReader {
 public:
  FileReader(NativeHandle folder, const std::string& name);
  // Opened; else error() tells why (an errno value).
  bool valid() const { return file_.valid(); }
  int error() const { return error_; }
  // Reads the next bytes into `out`: how many, 0 at the end, -1 when the
  // read failed.
  long read(std::span<std::uint8_t> out);

 private:
  int error_ = 0;  // before file_: opening it may set it
  HostHandle file_;
};

// Copies the entry `sourceName` of the open folder `sourceFolder` to the
// entry `destinationName` of the open folder `destinationFolder` (plain host
// names inside those folders; no link is followed). The destination gets
// the source's permissions, never its set-ID bits, and its owner may always
// write it: a read-only source gives a copy that is not. When the copy
// fails, the destination keeps its previous content (or still does not
// exist) and no temporary is left behind.
CopyResult copyHostFile(NativeHandle sourceFolder, const std::string& sourceName, NativeHandle destinationFolder,
                        const std::string& destinationName);

}  // namespace qv
