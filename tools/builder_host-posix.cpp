#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/builder_host.h"

namespace qv::tools {

namespace fs = std::filesystem;

const char* const kStubFileName = "qv-sfx";

std::string lastReason() { return std::strerror(errno); }

NativeHandle openSource(const fs::path& path, bool folder, bool followLinks) {
  int flags = O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW) | (folder ? O_DIRECTORY : 0);
  return ::open(path.c_str(), flags);
}

NativeHandle createOutput(const fs::path& path, bool executable) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0755 : 0644);
}

long long readSome(NativeHandle file, char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(file), buffer, capacity);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool writeAt(NativeHandle file, std::uint64_t offset, const void* data, std::size_t length) {
  return ::pwrite(static_cast<int>(file), data, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
}

fs::path makeTemporaryFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

bool renamePath(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool makeNewFolder(const fs::path& path) { return ::mkdir(path.c_str(), 0777) == 0; }

void giveUsualMode(const fs::path& folder) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(folder.c_str(), 0777 & ~mask);
}

fs::path ownFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

void prepareBuilder() { ::signal(SIGXFSZ, SIG_IGN); }

bool errorOutputIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace qv::tools
