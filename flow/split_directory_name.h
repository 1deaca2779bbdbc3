// The directory name taken apart into the levels that are made one by one.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct DirectoryLevels {
  std::string level1;
  std::string level2;
  std::string level3;
  bool operator==(const DirectoryLevels&) const = default;
};
DirectoryLevels splitDirectoryName(std::string_view name);

}  // namespace qv
