#include "tools/disk_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "services/fat/fat_image_writer.h"
#include "tools/distribution.h"

namespace qv::tools {
namespace fs = std::filesystem;

namespace {

// "QV" and the disk number: every build gives the same serial.
constexpr std::uint32_t kSerialBase = 0x51560000;

fat::ImageSpec specOf(const BuiltDisk& disk) {
  fat::ImageSpec spec;
  spec.format = fat::DisketteFormat::k1440;
  spec.label = "QV DISK " + std::to_string(disk.number);
  spec.serial = kSerialBase + static_cast<std::uint32_t>(disk.number);
  for (const BuiltFile& file : disk.files) {
    fat::ImageFile entry;
    entry.name = file.name;
    entry.size = file.size;
    spec.files.push_back(std::move(entry));
  }
  return spec;
}

// Reads all of `into` from the file at `path`; false when it cannot.
bool readWhole(const fs::path& path, std::span<std::uint8_t> into) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::read(fd, into.data() + done, into.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == into.size();
}

}  // namespace

std::uint64_t imageCapacity() { return fat::planImage(fat::ImageSpec{}).capacityBytes; }

std::optional<std::uint64_t> imageExcess(const BuiltDisk& disk) {
  const fat::ImagePlan plan = fat::planImage(specOf(disk));
  if (plan.error == fat::BuildError::diskFull) return plan.excessBytes;
  return std::nullopt;
}

fat::DosStamp imageStamp(const char* sourceDateEpoch, const std::vector<fs::path>& files) {
  if (sourceDateEpoch) {
    const std::string_view text = sourceDateEpoch;
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0)
      throw DistributionError("SOURCE_DATE_EPOCH=" + shown(std::string(text)) +
                              " is not a number of seconds since 1970: set it to one, or unset it");
    return fat::dosStampFromUnix(seconds);
  }
  std::int64_t newest = 0;
  for (const fs::path& file : files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && st.st_mtime > newest) newest = st.st_mtime;
  }
  return fat::dosStampFromUnix(newest);
}

void writeDiskImage(const BuiltDisk& disk, const fs::path& folder, const fs::path& image, fat::DosStamp stamp) {
  fat::ImageSpec spec = specOf(disk);
  spec.stamp = stamp;
  for (fat::ImageFile& file : spec.files) {
    const fs::path source = folder / file.name;
    file.fill = [source](std::span<std::uint8_t> into) { return readWhole(source, into); };
  }
  const fat::BuiltImage built = fat::buildImage(spec);
  if (built.plan.error != fat::BuildError::none) {
    throw DistributionError("cannot make the image " + shown(image) + " of disk " + std::to_string(disk.number) +
                            (built.plan.error == fat::BuildError::diskFull
                                 ? ": its files need " + std::to_string(built.plan.excessBytes) + " bytes more"
                                 : ": " + (built.plan.detail.empty() ? std::string("its files cannot be read")
                                                                     : shown(built.plan.detail))));
  }
  const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw DistributionError("cannot write " + shown(image) + ": " + std::strerror(errno));
  std::size_t done = 0;
  int error = 0;
  while (done < built.bytes.size()) {
    const ssize_t n = ::write(fd, built.bytes.data() + done, built.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw DistributionError("cannot write " + shown(image) + ": " + std::strerror(error));
}

std::string mountsSnippet(const std::vector<BuiltDisk>& disks) {
  std::string line = "imgmount a";
  for (const BuiltDisk& d : disks) line += " " + diskFolder("", DiskLayout::Images, d.number).string();
  return "# The distribution's diskettes in drive A:, for the [autoexec] section of the emulator's\n"
         "# configuration; the images' names are taken from the folder the emulator starts in.\n"
         "[autoexec]\n" +
         line + " -t floppy\n";
}

void writeMountsSnippet(const fs::path& file, const std::vector<BuiltDisk>& disks) {
  const std::string text = mountsSnippet(disks);
  const fs::path temporary = file.string() + ".qv-mkdist-new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw DistributionError("cannot write " + shown(file) + ": " + std::strerror(errno));
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int error = written ? 0 : errno;
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    const int why = error != 0 ? error : errno;
    ::unlink(temporary.c_str());
    throw DistributionError("cannot write " + shown(file) + ": " + std::strerror(why));
  }
}

}  // namespace qv::tools
