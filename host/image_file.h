// A diskette image file on the host, opened for reading only: the DOS layer
// never writes it, and reading it leaves its times as they were (where the
// system lets the reader say so). One implementation per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace qv::host {

// Whether `path` names a regular file (links followed): a disk that is a
// file is a diskette image, whatever its name ends in.
bool isImageFile(const std::filesystem::path& path);

// An image file open for reading, read at offsets.
class ImageFile {
 public:
  virtual ~ImageFile() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` with the bytes at `offset`; false when they lie past the
  // end or cannot be read (the file shrank, the host's read failed).
  virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// The image file at `path`; null when it is no regular file or cannot be
// opened for reading.
std::unique_ptr<ImageFile> openImageFile(const std::filesystem::path& path);

}  // namespace qv::host
