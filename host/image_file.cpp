// What is the same for image files on every platform.
#include "host/image_file.h"

#include <system_error>

namespace qv::host {

bool isImageFile(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace qv::host
