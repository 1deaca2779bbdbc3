#include "dos/text_file.h"

namespace qv {

host::UserFileRead readTextFile(const std::filesystem::path& path, TextLines& lines) {
  host::UserFileRead read = host::readUserFile(path, [&lines](std::string_view bytes) { return lines.take(bytes); });
  if (read.read) lines.finish();
  return read;
}

}  // namespace qv
