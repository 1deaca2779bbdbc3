#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/pending_temp-posix.h"
#include "tools/sfx_failure.h"
#include "tools/sfx_host.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace {

int fdOf(HostFile f) { return static_cast<int>(f); }

// Read when a destination is opened; umask cannot be read without setting.
mode_t umaskNow = 022;

mode_t modeOf(const ZipEntry& e) { return e.hasPermissions ? (e.permissions & 0777) : (0666 & ~umaskNow); }

void entryTimes(const ZipEntry& e, struct timespec* times) {
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(modificationTime(e));
  times[0].tv_nsec = times[1].tv_nsec = 0;
}

unsigned long serial = 0;

void tempName(char* out, unsigned long size) {
  std::snprintf(out, size, ".qvsfx-%ld-%lu.tmp", static_cast<long>(::getpid()), ++serial);
}

// The mode exactly as packed (the umask aside), the time, and the close,
// whose failure is a write's too.
bool finish(const ZipEntry& e, NewFile& f) {
  int fd = fdOf(f.file);
  f.file = kNoFile;
  mode_t mode = modeOf(e);
  struct timespec times[2];
  entryTimes(e, times);
  if (((mode & umaskNow) != 0 && ::fchmod(fd, mode) != 0) || ::futimens(fd, times) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  return ::close(fd) == 0;
}

void closeNew(NewFile& f) {
  if (f.file != kNoFile) ::close(fdOf(f.file));
  f.file = kNoFile;
}

// Puts the file or link made as `temp` in `dir` in the place of `base`,
// replacing what is there.
bool replaceWith(int dir, const char* temp, const char* base) {
  if (::renameat(dir, temp, dir, base) != 0) {
    int error = errno;
    ::unlinkat(dir, temp, 0);
    releasePendingTemp();
    errno = error;
    return false;
  }
  releasePendingTemp();
  return true;
}

}  // namespace

int lastError() { return errno; }
const char* reasonFor(int error) { return std::strerror(error); }
int outOfMemoryError() { return ENOMEM; }

// /proc/self/exe works however the program was started, argv[0] does not.
void ownProgramName(const char* argv0, char* out, unsigned long size) {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
  } else if (argv0 && *argv0) {
    std::snprintf(path, sizeof path, "%s", argv0);
  } else {
    return;
  }
  const char* slash = std::strrchr(path, '/');
  shownName(slash ? slash + 1 : path, std::strlen(slash ? slash + 1 : path), out, size);
}

const char* ownProgramPath() { return "/proc/self/exe"; }

const char* whyOwnProgramCannotOpen(int error) {
  // Without /proc (a chroot, some containers) the program has no way to its
  // own file.
  if (error == ENOENT && ::access("/proc/self", F_OK) != 0) {
    return " (/proc is not mounted here: mount it, or run the archive where /proc is)";
  }
  return "";
}

bool isTerminal(int stream) { return ::isatty(stream == 1 ? STDOUT_FILENO : STDERR_FILENO) == 1; }

void eraseToLineEnd() { std::fputs("\033[K", stderr); }

double monotonicSeconds() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void localTime(long long seconds, std::tm* out) {
  time_t t = static_cast<time_t>(seconds);
  ::localtime_r(&t, out);
}

namespace {

// The archive is read entry by entry, in order: a small read (a local
// header, the data of a small entry) is served from one larger read ahead,
// so that 10 000 small entries cost a few reads of the system, not 20 000.
// What is read ahead belongs to the file last opened for reading, the only
// one read while it is open.
constexpr unsigned long kReadAhead = 64 * 1024;
struct ReadAhead {
  HostFile file = kNoFile;
  std::uint64_t start = 0;
  unsigned long length = 0;
  unsigned char bytes[kReadAhead];
} readAhead;

bool readWhole(HostFile file, void* buffer, unsigned long length, std::uint64_t offset) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    ssize_t n = ::pread(fdOf(file), p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = 0;  // the end: no error to tell
    if (n <= 0) return false;
    p += n;
    length -= static_cast<unsigned long>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

HostFile openForReading(const char* path) {
  readAhead.file = kNoFile;
  return ::open(path, O_RDONLY | O_CLOEXEC);
}

bool sizeOf(HostFile file, std::uint64_t* size) {
  struct statx st;
  if (::statx(fdOf(file), "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0) return false;
  *size = st.stx_size;
  return true;
}

bool readAt(HostFile file, void* buffer, unsigned long length, std::uint64_t offset) {
  if (length > kReadAhead / 4) return readWhole(file, buffer, length, offset);
  if (readAhead.file != file || offset < readAhead.start || offset - readAhead.start > readAhead.length ||
      length > readAhead.length - (offset - readAhead.start)) {
    ssize_t n;
    do {
      n = ::pread(fdOf(file), readAhead.bytes, kReadAhead, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    readAhead.file = n < 0 ? kNoFile : file;
    readAhead.start = offset;
    readAhead.length = n < 0 ? 0 : static_cast<unsigned long>(n);
    // Less than asked for: the end or an error, told as a read of its own.
    if (readAhead.length < length) return readWhole(file, buffer, length, offset);
  }
  std::memcpy(buffer, readAhead.bytes + (offset - readAhead.start), length);
  return true;
}

// Every name the archive can hold is a name here.
const char* refusedByHost(const char*, unsigned) { return nullptr; }

// The file system keeps letter case: only DOS takes names for one.
unsigned long foldLetterCase(const char* text, unsigned long length, char* out) {
  for (unsigned long i = 0; i < length; ++i) {
    char c = text[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[length] = '\0';
  return length;
}

bool makeFolder(const char* path) { return ::mkdir(path, 0777) == 0 || errno == EEXIST; }

HostFile openDestination(const char* path) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  umaskNow = mask;
  return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

namespace {

NameKind kindOf(int dir, const struct dirent* e) {
  unsigned char type = e->d_type;
  if (type == DT_UNKNOWN) {
    // Some file systems leave the type to a separate look.
    struct statx st {};
    if (::statx(dir, e->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0) return NameKind::Other;
    type = S_ISDIR(st.stx_mode) ? DT_DIR : S_ISREG(st.stx_mode) ? DT_REG : S_ISLNK(st.stx_mode) ? DT_LNK : DT_UNKNOWN;
  }
  switch (type) {
    case DT_DIR: return NameKind::Folder;
    case DT_REG: return NameKind::File;
    case DT_LNK: return NameKind::Link;
    default: return NameKind::Other;
  }
}

}  // namespace

bool listFolder(HostFile dir, void (*each)(void* context, const char* name, NameKind kind), void* context) {
  int fd = ::openat(fdOf(dir), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    ::close(fd);
    return false;
  }
  while (const struct dirent* e = ::readdir(folder)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      each(context, e->d_name, kindOf(fd, e));
    }
  }
  ::closedir(folder);
  return true;
}

FolderOutcome openSubfolder(HostFile parent, const char* name, bool create, HostFile* folder) {
  int dir = fdOf(parent);
  int next = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0 && errno == ENOENT && create) {
    if (::mkdirat(dir, name, 0777) != 0 && errno != EEXIST) return FolderOutcome::CannotMake;
    next = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The owner must be able to fill it, whatever the umask.
    if (next >= 0 && (~umaskNow & 0700) != 0700) ::fchmod(next, (0777 & ~umaskNow) | 0700);
  }
  if (next < 0) {
    int error = errno;
    struct statx st {};
    if (::statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0 && S_ISLNK(st.stx_mode)) {
      return FolderOutcome::Link;
    }
    errno = error;
    return FolderOutcome::CannotOpen;
  }
  *folder = next;
  return FolderOutcome::Opened;
}

bool createNamed(HostFile dir, const char* name, const ZipEntry& e, NewFile& f, bool* exists) {
  int fd = createHeld(fdOf(dir), name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, modeOf(e));
  if (fd < 0) {
    *exists = errno == EEXIST;
    return false;
  }
  f.file = fd;
  f.named = true;
  return true;
}

bool createBeside(HostFile dir, NewFile& f, bool* unnamed) {
  int fd = -1;
  if (*unnamed) {
    fd = ::openat(fdOf(dir), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) *unnamed = false;
  }
  if (!*unnamed) {
    tempName(f.temp, sizeof f.temp);
    fd = createHeld(fdOf(dir), f.temp, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return false;
  f.file = fd;
  return true;
}

bool writeAll(HostFile file, const unsigned char* data, unsigned long length) {
  while (length > 0) {
    ssize_t n = ::write(fdOf(file), data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    length -= static_cast<unsigned long>(n);
  }
  return true;
}

PlaceOutcome placeFile(HostFile dirFile, NewFile& f, const char* base, const ZipEntry& e) {
  int dir = fdOf(dirFile);
  if (f.named) {
    bool ok = finish(e, f);
    int error = errno;
    if (!ok) ::unlinkat(dir, base, 0);
    releasePendingTemp();
    errno = error;
    return ok ? PlaceOutcome::Placed : PlaceOutcome::CannotWrite;
  }
  if (::fchmod(fdOf(f.file), modeOf(e)) != 0) {
    int error = errno;
    discardFile(dirFile, f, base);
    errno = error;
    return PlaceOutcome::CannotWrite;
  }
  if (!f.temp[0]) {
    // A file with no name gets its name in one step when none is there.
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fdOf(f.file));
    if (::linkat(AT_FDCWD, self, dir, base, AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) {
        int error = errno;
        closeNew(f);
        errno = error;
        return PlaceOutcome::CannotPlace;
      }
      tempName(f.temp, sizeof f.temp);
      holdPendingTemp(dir, f.temp);
      if (::linkat(AT_FDCWD, self, dir, f.temp, AT_SYMLINK_FOLLOW) != 0) {
        int error = errno;
        releasePendingTemp();
        closeNew(f);
        errno = error;
        return PlaceOutcome::CannotPlace;
      }
      if (!replaceWith(dir, f.temp, base)) {
        int error = errno;
        closeNew(f);
        errno = error;
        return PlaceOutcome::CannotPlace;
      }
    }
  } else if (!replaceWith(dir, f.temp, base)) {
    int error = errno;
    closeNew(f);
    errno = error;
    return PlaceOutcome::CannotPlace;
  }
  return finish(e, f) ? PlaceOutcome::Placed : PlaceOutcome::CannotWrite;
}

void discardFile(HostFile dir, NewFile& f, const char* base) {
  if (f.named) {
    ::unlinkat(fdOf(dir), base, 0);
  } else if (f.temp[0]) {
    ::unlinkat(fdOf(dir), f.temp, 0);
  }
  releasePendingTemp();
  closeNew(f);
}

bool hostMakesLinks() { return true; }

Backslash hostBackslash() { return Backslash::Doubled; }

bool linkTargetAt(HostFile folder, const char* name, char* out, unsigned long size) {
  ssize_t n = ::readlinkat(fdOf(folder), name, out, size - 1);
  if (n <= 0) return false;
  out[n] = '\0';
  return true;
}

LinkOutcome makeLink(HostFile dirFile, const char* base, const char* target) {
  int dir = fdOf(dirFile);
  if (::symlinkat(target, dir, base) == 0) return LinkOutcome::Made;
  if (errno != EEXIST) return LinkOutcome::CannotWrite;
  char temp[64];
  tempName(temp, sizeof temp);
  holdPendingTemp(dir, temp);
  if (::symlinkat(target, dir, temp) != 0) {
    int error = errno;
    releasePendingTemp();
    errno = error;
    return LinkOutcome::CannotWrite;
  }
  return replaceWith(dir, temp, base) ? LinkOutcome::Made : LinkOutcome::CannotPlace;
}

bool finishFolder(HostFile folder, const ZipEntry& e) {
  mode_t mode = (e.hasPermissions ? (e.permissions & 0777) : (0777 & ~umaskNow)) | 0700;
  struct timespec times[2];
  entryTimes(e, times);
  return ::fchmod(fdOf(folder), mode) == 0 && ::futimens(fdOf(folder), times) == 0;
}

void prepareForWriting() {
  // A full disk or a file-size limit must come back as an error to report,
  // not end the program.
  ::signal(SIGXFSZ, SIG_IGN);
  removePendingTempOnSignals();
}

}  // namespace qv::tools
