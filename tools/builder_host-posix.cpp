#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/builder_host.h"
#include "tools/pending_temp-posix.h"

namespace qv::tools {

namespace fs = std::filesystem;

const char* const kStubFileName = "qv-sfx";

std::string lastReason() { return std::strerror(errno); }

NativeHandle openSource(const fs::path& path, bool folder, bool followLinks) {
  // O_NONBLOCK: a named pipe put where a file was (the stub named, a file
  // of the tree swapped after its check) is not waited for; it reads as
  // empty.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW) | (folder ? O_DIRECTORY : 0);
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

namespace {

// The build folder for the signal handler: an open folder it lies in and
// its name there. Written only outside the handler, `held` set last and
// cleared first.
volatile sig_atomic_t held = 0;
int heldParent = -1;
char heldName[256];

// Removes `name` in `parent` and all below it, with calls a signal handler
// may make: no memory is allocated, the folders are read with getdents64.
void removeTree(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && depth < 16) {
    alignas(8) char entries[4096];
    // Removing while reading may hide entries: read again until a pass
    // removes nothing.
    for (bool removed = true; removed;) {
      removed = false;
      ::lseek(fd, 0, SEEK_SET);
      for (ssize_t n; (n = ::getdents64(fd, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < n;) {
          // d_ino (8 bytes), d_off (8), d_reclen (2), d_type (1), d_name.
          unsigned short length = 0;
          std::memcpy(&length, entries + at + 16, sizeof length);
          const char* entry = entries + at + 19;
          at += length;
          if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
          removeTree(fd, entry, depth + 1);
          removed = true;
        }
      }
    }
  }
  if (fd >= 0) ::close(fd);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

void removeAndEnd(int sig) {
  if (held) {
    held = 0;
    removeTree(heldParent, heldName, 0);
  }
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked: raising it again ends the program with it.
  ::raise(sig);
}

}  // namespace

void removeWhenEnded(const fs::path& folder) {
  keepWhenEnded();
  std::string name = folder.filename().string();
  if (name.size() >= sizeof heldName) return;
  fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static bool installed = false;
  if (!installed) {
    installed = true;
    catchEndingSignals(removeAndEnd);
  }
  if (heldParent >= 0) ::close(heldParent);
  heldParent = fd;
  std::memcpy(heldName, name.c_str(), name.size() + 1);
  held = 1;
}

void keepWhenEnded() { held = 0; }

bool errorOutputIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace qv::tools
