// A hard-disk image file on the host opened to be written, held by this
// program alone for as long as it is open: on POSIX hosts by an
// open-file-description lock on the whole file (which the emulators and
// disk tools that lock their images take and test, and which conflicts
// with the classic record locks too), on Windows by a sharing mode that
// lets others read it but not write it. An image that another program
// holds so, or has open for writing there, is not opened. One
// implementation per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "host/image_file.h"

namespace qv::host {

class WritableImage : public ImageFile {
 public:
  // Writes `bytes` at `offset`, inside the file (which never grows); false
  // when the host's write failed.
  virtual bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Puts everything written so far on the disk before anything written
  // after (the data sync of the file); false when the host could not.
  virtual bool flush() = 0;
};

enum class WritableStatus {
  opened,
  readOnly,  // this user may not write the file, nobody may (no write bits), or its file system is read-only
  locked,    // another program holds it
  failed,    // no regular file, or it could not be opened at all
};

struct WritableOpened {
  WritableStatus status = WritableStatus::failed;
  int error = 0;  // the system's reason as an errno value, for `failed`
  std::unique_ptr<WritableImage> image;
};

WritableOpened openWritableImage(const std::filesystem::path& path);

}  // namespace qv::host
