// A diskette image file on the host, opened for reading only: the DOS layer
// never writes it, and reading it leaves its times as they were (where the
// system lets the reader say so). One implementation per platform.
#pragma once

#include <filesystem>
#include <memory>

#include "services/fat/fat_source.h"

namespace qv::host {

// Whether `path` names a regular file (links followed): a disk that is a
// file is a diskette image, whatever its name ends in.
bool isImageFile(const std::filesystem::path& path);

// The bytes of the image file at `path`; null when it is no regular file or
// cannot be opened for reading.
std::unique_ptr<fat::ByteSource> openImageFile(const std::filesystem::path& path);

}  // namespace qv::host
