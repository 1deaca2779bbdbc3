#include "services/file_copy-posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr std::size_t kChunk = 128 * 1024;

bool isSpaceError(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A size limit (RLIMIT_FSIZE) would kill the process with SIGXFSZ; while this
// lives, the write fails with EFBIG instead and the copy reports a full disk.
class IgnoreFileSizeSignal {
 public:
  IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved_ok_ = ::sigaction(SIGXFSZ, &ignore, &saved_) == 0;
  }
  ~IgnoreFileSizeSignal() {
    if (saved_ok_) ::sigaction(SIGXFSZ, &saved_, nullptr);
  }
  IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
  IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;

 private:
  struct sigaction saved_ {};
  bool saved_ok_ = false;
};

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

}  // namespace

CopyResult copyHostFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
  // The source was found as a regular file; should something else have taken
  // its place since, a link is not followed and a pipe does not block.
  Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  if (in.fd < 0) return {CopyOutcome::SourceUnreadable, errno};
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return {CopyOutcome::SourceUnreadable, errno};
  if (!S_ISREG(info.st_mode)) return {CopyOutcome::SourceUnreadable, EISDIR};

  std::filesystem::path parent = destination.parent_path();
  if (parent.empty()) parent = ".";
  std::string temporary = (parent / (std::string(kCopyTemporaryPrefix) + "XXXXXX")).string();
  Fd out{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (out.fd < 0) {
    int error = errno;
    return {isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable, error};
  }

  CopyResult result;
  {
    IgnoreFileSizeSignal guard;
    result = copyData(in.fd, out.fd, info.st_size);
  }
  if (result.outcome == CopyOutcome::Copied && ::fchmod(out.fd, info.st_mode & 07777) != 0) {
    result = {CopyOutcome::DestinationUnwritable, errno};
  }
  // Delayed allocation can report a full disk only at close.
  if (result.outcome == CopyOutcome::Copied) {
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
      int error = errno;
      result = {isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable, error};
    }
  }
  if (result.outcome == CopyOutcome::Copied && ::rename(temporary.c_str(), destination.c_str()) != 0) {
    result = {CopyOutcome::DestinationUnwritable, errno};
  }
  if (result.outcome != CopyOutcome::Copied) ::unlink(temporary.c_str());
  return result;
}

}  // namespace qv
