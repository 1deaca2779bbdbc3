#include "host/host_paths.h"

#include <sys/stat.h>

#include <cerrno>

namespace qv::host {

namespace fs = std::filesystem;

// A POSIX path is bytes, as the program's text is.
fs::path hostPath(std::string_view text) { return fs::path(std::string(text)); }
std::string pathText(const fs::path& path) { return path.string(); }

std::FILE* openFile(const fs::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::optional<PathKind> pathKind(const fs::path& path, std::error_code& error) {
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return PathKind::Missing;
  if (error) return std::nullopt;
  if (status.type() == fs::file_type::directory) return PathKind::Folder;
  if (status.type() == fs::file_type::regular) return PathKind::File;
  return PathKind::Other;
}

bool entryExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path resolvedPath(const fs::path& path) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : result;
}

bool sameName(const fs::path& a, const fs::path& b) { return a == b; }

bool sameEntry(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

bool makeUserFolder(const fs::path& path, std::error_code& error) {
  if (!fs::create_directory(path, error) && error) return false;
  fs::permissions(path, fs::perms::owner_all, error);
  error.clear();
  return true;
}

bool makeNewPrivateFolder(const fs::path& path, std::error_code& error) {
  // Made with the owner's rights alone: the umask can only take rights away.
  if (::mkdir(path.c_str(), S_IRWXU) != 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  error.clear();
  return true;
}

}  // namespace qv::host
