#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/host_handle.h"
#include "host/image_file.h"

namespace qv::host {

namespace {

class OpenImageFile final : public ImageFile {
 public:
  OpenImageFile(HostHandle fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          ::pread(static_cast<int>(fd_.get()), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // A file that shrank since it was opened has no more bytes to give.
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  HostHandle fd_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ImageFile> openImageFile(const std::filesystem::path& path) {
  if (path.empty()) return nullptr;
  // O_NOATIME keeps the access time; only the file's owner may ask for it,
  // anyone else opens it as usual. O_NONBLOCK: a pipe put in the image's
  // place does not hang the drive.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  HostHandle fd(::open(path.c_str(), kFlags | O_NOATIME));
  if (!fd.valid() && errno == EPERM) fd.reset(::open(path.c_str(), kFlags));
  if (!fd.valid()) return nullptr;
  struct stat info {};
  if (::fstat(static_cast<int>(fd.get()), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  return std::make_unique<OpenImageFile>(std::move(fd), static_cast<std::uint64_t>(info.st_size));
}

}  // namespace qv::host
