// What is the same for image files on every platform.
#include "host/image_file.h"

#include <system_error>

#include "host/host_paths.h"

namespace qv::host {

bool isImageFile(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && pathKind(path, ec) == PathKind::File;
}

}  // namespace qv::host
