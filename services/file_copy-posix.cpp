#include "services/file_copy-posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "services/ignored_signals-posix.h"
#include "services/unique_fd-posix.h"

namespace qv {

namespace {

constexpr std::size_t kChunk = 128 * 1024;

bool isSpaceError(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

// Writes all of `size` bytes from `data`, retrying short writes.
int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The portable path: a read/write loop with a buffer large enough to keep up
// with the kernel's own copy.
CopyResult copyByReadWrite(int in, int out) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return {CopyOutcome::SourceUnreadable, errno};
    }
    if (n == 0) return {};
    if (int error = writeAll(out, buffer.data(), static_cast<std::size_t>(n)); error != 0) {
      return {isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable, error};
    }
  }
}

// The kernel's copy (what cp uses); falls back to read/write where the file
// systems or the kernel do not offer it.
CopyResult copyData(int in, int out, off_t expected) {
  off_t done = 0;
  for (;;) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) {
      done += n;
      continue;
    }
    // Some file systems end the kernel's copy early without an error; the
    // rest (if the file is longer than it said) goes by hand.
    if (n == 0) return done < expected ? copyByReadWrite(in, out) : CopyResult{};
    int error = errno;
    if (error == EINTR) continue;
    if (isSpaceError(error)) return {CopyOutcome::DiskFull, error};
    if (error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP) {
      // Both offsets stand after whatever was copied so far: carry on by hand.
      return copyByReadWrite(in, out);
    }
    return {CopyOutcome::DestinationUnwritable, error};
  }
}

// A fresh temporary in `folder`, made without following a link; its name
// goes to `name`. Invalid (errno set) when none could be made.
UniqueFd makeTemporary(int folder, std::string& name) {
  static unsigned counter = 0;
  const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                             static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08lx", (seed + ++counter * 0x9E3779B9UL) & 0xFFFFFFFFUL);
    name = std::string(kCopyTemporaryPrefix) + suffix;
    UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

CopyResult writeFailure(int error) {
  return {isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable, error};
}

}  // namespace

HostFileWriter::HostFileWriter(int folder) : folder_(folder) {
  UniqueFd fd = makeTemporary(folder, temporary_);
  if (!fd.valid()) {
    result_ = writeFailure(errno);
    return;
  }
  fd_ = fd.release();
}

HostFileWriter::~HostFileWriter() { discard(); }

void HostFileWriter::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(folder_, temporary_.c_str(), 0);
  }
}

bool HostFileWriter::write(const void* data, std::size_t size) {
  if (failed()) return false;
  IgnoredSignals guard({SIGXFSZ});
  if (const int error = writeAll(fd_, static_cast<const char*>(data), size); error != 0) {
    result_ = writeFailure(error);
    discard();
    return false;
  }
  return true;
}

CopyResult HostFileWriter::commit(const std::string& name, unsigned mode) {
  if (failed()) return result_;
  if (::fchmod(fd_, static_cast<mode_t>(mode & 0777)) != 0) {
    result_ = {CopyOutcome::DestinationUnwritable, errno};
  } else {
    const int fd = fd_;
    fd_ = -1;
    // Delayed allocation can report a full disk only at close.
    if (::close(fd) != 0) {
      result_ = writeFailure(errno);
    } else if (::renameat(folder_, temporary_.c_str(), folder_, name.c_str()) != 0) {
      result_ = {CopyOutcome::DestinationUnwritable, errno};
    }
    if (failed()) ::unlinkat(folder_, temporary_.c_str(), 0);
  }
  discard();
  return result_;
}

CopyResult copyHostFile(int sourceFolder, const std::string& sourceName, int destinationFolder,
                        const std::string& destinationName) {
  // The source was found as a regular file; should something else have taken
  // its place since, a link is not followed and a pipe does not block.
  UniqueFd in(::openat(sourceFolder, sourceName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!in.valid()) return {CopyOutcome::SourceUnreadable, errno};
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return {CopyOutcome::SourceUnreadable, errno};
  if (!S_ISREG(info.st_mode)) return {CopyOutcome::SourceUnreadable, EISDIR};

  std::string temporary;
  UniqueFd out = makeTemporary(destinationFolder, temporary);
  if (!out.valid()) {
    int error = errno;
    return {isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable, error};
  }

  CopyResult result;
  {
    // A size limit (RLIMIT_FSIZE) would kill the process with SIGXFSZ; ignored,
    // the write fails with EFBIG instead and the copy reports a full disk.
    IgnoredSignals guard({SIGXFSZ});
    result = copyData(in.get(), out.get(), info.st_size);
  }
  // The permission bits only: a set-user-ID or set-group-ID bit from a
  // distribution would hand its rights to whoever runs the copy. The owner
  // may always write the copy, as DOS's COPY never carried the read-only
  // attribute over: files from a CD-ROM or a read-only folder can be
  // replaced and deleted afterwards like any other.
  if (result.outcome == CopyOutcome::Copied && ::fchmod(out.get(), (info.st_mode & 0777) | S_IWUSR) != 0) {
    result = {CopyOutcome::DestinationUnwritable, errno};
  }
  // Delayed allocation can report a full disk only at close.
  if (result.outcome == CopyOutcome::Copied && ::close(out.release()) != 0) {
    int error = errno;
    result = {isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable, error};
  }
  if (result.outcome == CopyOutcome::Copied &&
      ::renameat(destinationFolder, temporary.c_str(), destinationFolder, destinationName.c_str()) != 0) {
    result = {CopyOutcome::DestinationUnwritable, errno};
  }
  if (result.outcome != CopyOutcome::Copied) ::unlinkat(destinationFolder, temporary.c_str(), 0);
  return result;
}

}  // namespace qv
