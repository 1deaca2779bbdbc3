#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_handle.h"
#include "host/user_file.h"

namespace qv::host {

namespace {

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

}  // namespace

UserFileRead readUserFile(const std::filesystem::path& path, const std::function<bool(std::string_view)>& take) {
  // O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise.
  // O_NOCTTY: a terminal named here never becomes the controlling one.
  HostHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return {false, std::strerror(errno)};
  struct stat info {};
  if (::fstat(static_cast<int>(fd.get()), &info) != 0) return {false, std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {false, kindOf(info.st_mode)};
  char block[64 * 1024];
  while (true) {
    const ssize_t n = ::read(static_cast<int>(fd.get()), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {false, std::strerror(errno)};
    if (n == 0 || !take(std::string_view(block, static_cast<std::size_t>(n)))) return {true, {}};
  }
}

std::FILE* openUserFileToWrite(const std::filesystem::path& path, std::string& why) {
  HostHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd.valid()) {
    why = errno == ENXIO ? "it is a named pipe (FIFO) that no program reads" : std::strerror(errno);
    return nullptr;
  }
  // Writes wait again as usual, on a pipe that is read too.
  const int flags = ::fcntl(static_cast<int>(fd.get()), F_GETFL);
  std::FILE* file = flags < 0 || ::fcntl(static_cast<int>(fd.get()), F_SETFL, flags & ~O_NONBLOCK) != 0
                        ? nullptr
                        : ::fdopen(static_cast<int>(fd.get()), "wb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return nullptr;
  }
  fd.release();
  return file;
}

}  // namespace qv::host
