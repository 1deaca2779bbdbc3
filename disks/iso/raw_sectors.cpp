#include "disks/iso/raw_sectors.h"

#include <algorithm>
#include <cstring>

#include "disks/iso/iso_fields.h"
#include "disks/iso/iso_volume.h"

namespace qv::iso {

namespace {

// Raw sectors read from the file at once: a read of a whole file goes in
// pieces of some 75 KB, not a sector at a time.
constexpr std::uint64_t kSectorsAtOnce = 32;

// Another's source, looked at through a track.
class Borrowed final : public fat::ByteSource {
 public:
  explicit Borrowed(fat::ByteSource& source) : source_(source) {}
  std::uint64_t size() const override { return source_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return source_.readAt(offset, out); }

 private:
  fat::ByteSource& source_;
};

}  // namespace

SectorLayout layoutOf(SectorFormat format) {
  switch (format) {
    case SectorFormat::mode1Cooked: return {2048, 0};
    case SectorFormat::mode1Raw: return {2352, 16};
    case SectorFormat::mode2Raw: return {2352, 24};
    case SectorFormat::mode2Headerless: return {2336, 8};
  }
  return {};
}

std::string_view formatName(SectorFormat format) {
  switch (format) {
    case SectorFormat::mode1Cooked: return "MODE1/2048";
    case SectorFormat::mode1Raw: return "MODE1/2352";
    case SectorFormat::mode2Raw: return "MODE2/2352";
    case SectorFormat::mode2Headerless: return "MODE2/2336";
  }
  return {};
}

RawTrackSource::RawTrackSource(std::unique_ptr<fat::ByteSource> file, std::uint64_t start, SectorFormat format,
                               std::optional<std::uint64_t> sectors)
    : file_(std::move(file)), start_(start), layout_(layoutOf(format)) {
  const std::uint64_t bytes = file_->size();
  // A sector counts when its user data lies in the file whole.
  std::uint64_t whole = 0;
  if (start_ < bytes && bytes - start_ >= layout_.userData + kUserDataBytes)
    whole = (bytes - start_ - layout_.userData - kUserDataBytes) / layout_.size + 1;
  sectors_ = sectors ? std::min(whole, *sectors) : whole;
}

bool RawTrackSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > size() || out.size() > size() - offset) return false;
  // User data alone: the logical bytes are the file's.
  if (layout_.size == kUserDataBytes) return out.empty() || file_->readAt(start_ + offset, out);
  while (!out.empty()) {
    const std::uint64_t first = offset / kUserDataBytes;
    const std::uint64_t last = (offset + out.size() - 1) / kUserDataBytes;
    const std::uint64_t count = std::min(last - first + 1, kSectorsAtOnce);
    // The last sector read need not be whole after its user data.
    const std::uint64_t rawBytes = (count - 1) * layout_.size + layout_.userData + kUserDataBytes;
    buffer_.resize(static_cast<std::size_t>(rawBytes));
    if (!file_->readAt(start_ + first * layout_.size, buffer_)) return false;
    for (std::uint64_t sector = first; sector < first + count && !out.empty(); ++sector) {
      const std::uint64_t within = offset - sector * kUserDataBytes;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kUserDataBytes - within, out.size()));
      std::memcpy(out.data(), buffer_.data() + (sector - first) * layout_.size + layout_.userData + within, n);
      out = out.subspan(n);
      offset += n;
    }
  }
  return true;
}

std::optional<SectorFormat> findTrackFormat(fat::ByteSource& file) {
  for (const SectorFormat format :
       {SectorFormat::mode1Cooked, SectorFormat::mode1Raw, SectorFormat::mode2Headerless, SectorFormat::mode2Raw}) {
    RawTrackSource track(std::make_unique<Borrowed>(file), 0, format, kFirstDescriptor + 1);
    if (isIso9660(track)) return format;
  }
  return std::nullopt;
}

}  // namespace qv::iso
