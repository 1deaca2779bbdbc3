// Splitting a directory name into the levels that are made and entered one
// after the other: the first level with its backslash, the second, and
// everything deeper in one piece.
#include <tuple>
#include <utility>

#include "flow/split_directory_name.h"
#include "flow/steps.h"

namespace qv {

namespace {

// Splits at the first backslash after the first character: the part before it
// and the part after it (empty when there is none).
std::pair<std::string, std::string> splitAfterFirst(std::string_view text) {
  const std::size_t at = text.size() > 1 ? text.find('\\', 1) : std::string_view::npos;
  if (at == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

}  // namespace

DirectoryLevels splitDirectoryName(std::string_view name) {
  DirectoryLevels levels;
  std::tie(levels.level1, levels.level2) = splitAfterFirst(name);
  if (!levels.level2.empty()) std::tie(levels.level2, levels.level3) = splitAfterFirst(levels.level2);
  return levels;
}

}  // namespace qv
