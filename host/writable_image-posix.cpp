#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_handle.h"
#include "host/writable_image.h"

namespace qv::host {

namespace {

class OpenWritableImage final : public WritableImage {
 public:
  OpenWritableImage(HostHandle fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::uint64_t size() const override { return size_; }

  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::pread(fd(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset > size_ || bytes.size() > size_ - offset) return false;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pwrite(fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool flush() override {
    while (::fdatasync(fd()) != 0)
      if (errno != EINTR) return false;
    return true;
  }

 private:
  int fd() const { return static_cast<int>(fd_.get()); }
  HostHandle fd_;
  std::uint64_t size_;
};

// A write lock on the whole file, owned by this open file description: it
// lasts while the description is open, whatever else this process opens
// and closes (a classic record lock would go with the first close of any
// descriptor of the file).
bool lockWhole(int fd, int& error) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  error = errno;
  // A file system without such locks takes the classic ones.
  if (error == EINVAL && ::fcntl(fd, F_SETLK, &lock) == 0) return true;
  if (error == EINVAL) error = errno;
  return false;
}

}  // namespace

WritableOpened openWritableImage(const std::filesystem::path& path) {
  WritableOpened result;
  // O_NONBLOCK: a pipe put in the image's place does not hang the drive.
  HostHandle fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    result.error = errno;
    result.status =
        errno == EACCES || errno == EPERM || errno == EROFS ? WritableStatus::readOnly : WritableStatus::failed;
    return result;
  }
  struct stat info {};
  if (::fstat(static_cast<int>(fd.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = EINVAL;
    return result;
  }
  // A file that nobody may write is read-only, also for the superuser, as
  // a read-only file of a folder is.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    result.error = EACCES;
    result.status = WritableStatus::readOnly;
    return result;
  }
  int error = 0;
  if (!lockWhole(static_cast<int>(fd.get()), error)) {
    result.error = error;
    result.status = error == EAGAIN || error == EACCES ? WritableStatus::locked : WritableStatus::failed;
    return result;
  }
  result.status = WritableStatus::opened;
  result.image = std::make_unique<OpenWritableImage>(std::move(fd), static_cast<std::uint64_t>(info.st_size));
  return result;
}

}  // namespace qv::host
