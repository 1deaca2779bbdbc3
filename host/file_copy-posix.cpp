#include "host/file_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host_handle.h"
#include "host/ignored_signals-posix.h"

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
// goes to `name`. Invalid (errno set) when none could be made. It is made
// with the permissions a new file gets (so they can be learnt from it) and
// closed to everybody else at once, while it is still empty.
HostHandle makeTemporary(int folder, std::string& name) {
  static unsigned counter = 0;
  const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                             static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08lx", (seed + ++counter * 0x9E3779B9UL) & 0xFFFFFFFFUL);
    name = std::string(kCopyTemporaryPrefix) + suffix;
    HostHandle fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return HostHandle();
}

CopyOutcome outcomeOfWriteError(int error) {
  return isSpaceError(error) ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable;
}

}  // namespace

FileWriter::FileWriter(NativeHandle folder, std::string name) : folder_(folder), name_(std::move(name)) {
  file_ = makeTemporary(static_cast<int>(folder_), temporary_);
  if (!file_.valid()) {
    fail(outcomeOfWriteError(errno), errno);
    return;
  }
  struct stat info {};
  if (::fstat(static_cast<int>(file_.get()), &info) != 0 || ::fchmod(static_cast<int>(file_.get()), 0600) != 0) {
    fail(CopyOutcome::DestinationUnwritable, errno);
    return;
  }
  // DOS's files have no read-only bit to lose: the owner may always write.
  permissions_ = (info.st_mode & 0777) | S_IWUSR;
}

void FileWriter::discard() {
  if (temporary_.empty()) return;
  file_.reset();
  ::unlinkat(static_cast<int>(folder_), temporary_.c_str(), 0);
  temporary_.clear();
}

bool FileWriter::write(std::string_view bytes) {
  if (status_.outcome != CopyOutcome::Copied || !file_.valid()) return false;
  // A size limit (RLIMIT_FSIZE) would kill the process with SIGXFSZ; ignored,
  // the write fails with EFBIG instead and the writer reports a full disk.
  IgnoredSignals guard({SIGXFSZ});
  if (int error = writeAll(static_cast<int>(file_.get()), bytes.data(), bytes.size()); error != 0)
    return fail(outcomeOfWriteError(error), error);
  return true;
}

CopyResult FileWriter::finish() {
  if (status_.outcome == CopyOutcome::Copied && !file_.valid()) fail(CopyOutcome::DestinationUnwritable, EBADF);
  if (status_.outcome != CopyOutcome::Copied) return status_;
  // Execute bits for each of owner, group and others who may read it.
  const unsigned permissions = executable_ ? permissions_ | ((permissions_ & 0444) >> 2) : permissions_;
  if (::fchmod(static_cast<int>(file_.get()), permissions) != 0) {
    fail(CopyOutcome::DestinationUnwritable, errno);
    return status_;
  }
  // Delayed allocation can report a full disk only at close.
  if (!file_.close()) {
    fail(outcomeOfWriteError(errno), errno);
    return status_;
  }
  if (::renameat(static_cast<int>(folder_), temporary_.c_str(), static_cast<int>(folder_), name_.c_str()) != 0) {
    fail(CopyOutcome::DestinationUnwritable, errno);
    return status_;
  }
  temporary_.clear();
  return status_;
}

FileReader::FileReader(NativeHandle folder, const std::string& name)
    : file_(::openat(static_cast<int>(folder), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) {
  struct stat info {};
  if (!file_.valid()) {
    error_ = errno;
  } else if (::fstat(static_cast<int>(file_.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    error_ = S_ISREG(info.st_mode) ? errno : EISDIR;
    file_.reset();
  }
}

long FileReader::read(std::span<std::uint8_t> out) {
  while (true) {
    const ssize_t n = ::read(static_cast<int>(file_.get()), out.data(), out.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    return static_cast<long>(n);
  }
}

CopyResult copyHostFile(NativeHandle sourceFolder, const std::string& sourceName, NativeHandle destinationFolder,
                        const std::string& destinationName) {
  // The source was found as a regular file; should something else have taken
  // its place since, a link is not followed and a pipe does not block.
  HostHandle in(
      ::openat(static_cast<int>(sourceFolder), sourceName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!in.valid()) return {CopyOutcome::SourceUnreadable, errno};
  struct stat info {};
  if (::fstat(static_cast<int>(in.get()), &info) != 0) return {CopyOutcome::SourceUnreadable, errno};
  if (!S_ISREG(info.st_mode)) return {CopyOutcome::SourceUnreadable, EISDIR};

  FileWriter out(destinationFolder, destinationName);
  if (out.status().outcome != CopyOutcome::Copied) return out.status();
  // The permission bits only: a set-user-ID or set-group-ID bit from a
  // distribution would hand its rights to whoever runs the copy. The owner
  // may always write the copy, as DOS's COPY never carried the read-only
  // attribute over: files from a CD-ROM or a read-only folder can be
  // replaced and deleted afterwards like any other.
  out.permissions_ = (info.st_mode & 0777) | S_IWUSR;
  CopyResult copied;
  {
    IgnoredSignals guard({SIGXFSZ});
    copied = copyData(static_cast<int>(in.get()), static_cast<int>(out.file_.get()), info.st_size);
  }
  if (copied.outcome != CopyOutcome::Copied) out.fail(copied.outcome, copied.error);
  return out.finish();
}

}  // namespace qv
