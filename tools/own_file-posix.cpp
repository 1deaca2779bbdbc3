#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/own_file.h"
#include "tools/sfx_failure.h"

namespace qv::tools {

namespace {
constexpr const char kSelf[] = "/proc/self/exe";
}  // namespace

const char* ownFilePath() { return kSelf; }

void ownFileName(const char* argv0, char* out, unsigned long outSize) {
  char path[4096];
  ssize_t n = ::readlink(kSelf, path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
  } else if (argv0 && *argv0) {
    std::snprintf(path, sizeof path, "%s", argv0);
  } else {
    return;
  }
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  shownName(base, std::strlen(base), out, outSize);
}

bool canOpenOwnFile(char* message, unsigned long messageSize) {
  int fd = ::open(kSelf, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  int error = errno;
  // Without /proc (a chroot, some containers) the program has no way to its
  // own file; the user can mount it or run the archive where it is mounted.
  const char* cause = "";
  if (error == ENOENT && ::access("/proc/self", F_OK) != 0) {
    cause = " (/proc is not mounted here: mount it, or run the archive where it is)";
  }
  std::snprintf(message, messageSize, "cannot open the archive's own file %s: %s%s", kSelf, std::strerror(error),
                cause);
  return false;
}

}  // namespace qv::tools
