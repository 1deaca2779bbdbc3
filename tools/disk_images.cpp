#include "tools/disk_images.h"

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>

#include "disks/fat/fat_image_writer.h"
#include "disks/iso/iso_image_writer.h"
#include "host/host_handle.h"
#include "tools/builder_host.h"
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
  HostHandle file(openSource(path, false));
  if (!file.valid()) return false;
  std::size_t done = 0;
  while (done < into.size()) {
    const long long n = readSome(file.get(), reinterpret_cast<char*>(into.data() + done), into.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done == into.size();
}

// Writes `bytes` as the new file `path`; throws when it cannot.
void writeNewFile(const fs::path& path, const void* bytes, std::size_t size, const fs::path& shownAs) {
  HostHandle file(createOutput(path, false));
  if (!file.valid() || !writeAt(file.get(), 0, bytes, size) || !file.close())
    throw DistributionError("cannot write " + shown(shownAs) + ": " + lastReason());
}

}  // namespace

std::uint64_t imageCapacity() { return fat::planImage(fat::ImageSpec{}).capacityBytes; }

std::optional<std::uint64_t> imageExcess(const BuiltDisk& disk) {
  const fat::ImagePlan plan = fat::planImage(specOf(disk));
  if (plan.error == fat::BuildError::diskFull) return plan.excessBytes;
  return std::nullopt;
}

std::uint64_t imageFree(const BuiltDisk& disk) {
  const fat::ImagePlan plan = fat::planImage(specOf(disk));
  if (plan.error != fat::BuildError::none || plan.neededBytes > plan.capacityBytes) return 0;
  return plan.capacityBytes - plan.neededBytes;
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
    std::error_code ec;
    const fs::file_time_type modified = fs::last_write_time(file, ec);
    if (ec) continue;
    const auto since1970 = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    newest = std::max<std::int64_t>(newest, std::chrono::duration_cast<std::chrono::seconds>(since1970).count());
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
  writeNewFile(image, built.bytes.data(), built.bytes.size(), image);
}

namespace {

// A file of the distribution read in order, a piece at a time, for the CD
// image's writer.
class PieceReader {
 public:
  explicit PieceReader(fs::path path) : path_(std::move(path)) {}
  bool fill(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset == 0) file_ = HostHandle(openSource(path_, false));
    if (!file_.valid() || offset != next_) return false;
    for (std::size_t done = 0; done < into.size();) {
      const long long n = readSome(file_.get(), reinterpret_cast<char*>(into.data() + done), into.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    next_ += into.size();
    return true;
  }

 private:
  fs::path path_;
  HostHandle file_;
  std::uint64_t next_ = 0;
};

}  // namespace

void writeCdImage(const BuiltDisk& disk, const fs::path& folder, const fs::path& image, fat::DosStamp stamp) {
  iso::ImageSpec spec;
  spec.volumeId = "QV CD";
  const fat::CivilTime t = fat::civilTimeOf(stamp);
  spec.time = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  for (const BuiltFile& file : disk.files) {
    iso::ImageFile entry;
    entry.name = file.name;
    entry.size = file.size;
    auto reader = std::make_shared<PieceReader>(folder / file.name);
    entry.fill = [reader](std::uint64_t offset, std::span<std::uint8_t> into) { return reader->fill(offset, into); };
    spec.files.push_back(std::move(entry));
  }
  HostHandle out(createOutput(image, false));
  if (!out.valid()) throw DistributionError("cannot write " + shown(image) + ": " + lastReason());
  std::uint64_t at = 0;
  std::string writeFailure;
  const iso::ImagePlan plan = iso::writeImage(spec, [&](std::span<const std::uint8_t> piece) {
    if (!writeAt(out.get(), at, piece.data(), piece.size())) {
      writeFailure = lastReason();
      return false;
    }
    at += piece.size();
    return true;
  });
  if (plan.error == iso::BuildError::writeFailed)
    throw DistributionError("cannot write " + shown(image) + ": " + writeFailure);
  if (plan.error != iso::BuildError::none) {
    std::string detail = plan.detail;
    if (!detail.empty() && detail.front() == '\\') detail.erase(0, 1);
    throw DistributionError("cannot make the CD image " + shown(image) + ": " +
                            (plan.error == iso::BuildError::fillFailed ? "cannot read " + shown(detail)
                             : plan.error == iso::BuildError::tooLarge ? shown(detail) + " is 4 GiB or more"
                                                                       : shown(detail) + " is no ISO 9660 name"));
  }
  if (!out.close()) throw DistributionError("cannot write " + shown(image) + ": " + lastReason());
}

std::string mountsSnippet(const std::vector<BuiltDisk>& disks) {
  std::string line = "imgmount a";
  for (const BuiltDisk& d : disks) line += " " + diskFolder("", DiskLayout::Images, d.number).string();
  return "# The distribution's diskettes in drive A:, for the [autoexec] section of the emulator's\n"
         "# configuration; the images' names are taken from the folder the emulator starts in.\n"
         "# An emulator that takes one image a line (DOSBox 0.74) mounts DISK1.IMG alone\n"
         "# and changes disks with \"imgmount -u a\" and \"imgmount a DISK2.IMG -t floppy\".\n"
         "[autoexec]\n" +
         line + " -t floppy\n";
}

std::string cdMountsSnippet() {
  return "# The distribution's CD in drive D:, for the [autoexec] section of the emulator's\n"
         "# configuration; the image's name is taken from the folder the emulator starts in.\n"
         "[autoexec]\n"
         "imgmount d " +
         diskFolder("", DiskLayout::Iso, 1).string() + " -t iso\n";
}

void writeMountsSnippet(const fs::path& file, const std::string& text) {
  fs::path temporary = file;
  temporary += ".qv-mkdist-new";
  std::error_code ec;
  fs::remove(temporary, ec);  // left by a build that was ended
  try {
    writeNewFile(temporary, text.data(), text.size(), file);
  } catch (const DistributionError&) {
    fs::remove(temporary, ec);
    throw;
  }
  if (!renamePath(temporary, file)) {
    const std::string why = lastReason();
    fs::remove(temporary, ec);
    throw DistributionError("cannot write " + shown(file) + ": " + why);
  }
}

}  // namespace qv::tools
