#include "tools/disk_images.h"

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>

#include "disks/fat/fat_image_writer.h"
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

void writeMountsSnippet(const fs::path& file, const std::vector<BuiltDisk>& disks) {
  const std::string text = mountsSnippet(disks);
  const fs::path temporary = file.string() + ".qv-mkdist-new";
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
