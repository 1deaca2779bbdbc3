// What is the same for image files on every platform.
#include "services/image_file.h"

#include <system_error>

#include "services/host_paths.h"

namespace qv::host {

bool isImageFile(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && pathKind(path, ec) == PathKind::File;
}

}  // namespace qv::host
