// The FAT reader on arbitrary disk images: the volume is opened, and every
// directory it leads to is listed and every file read, a few levels deep.
// An input of more than 16 KB is a whole image; a shorter one is laid over
// the start of a sound 160 KB diskette of our writer's (boot sector, FATs,
// root directory, the first clusters), so that most inputs are nearly
// sound volumes with damage where the fuzzer puts it.
// The oracle (fat_oracle.h) walks the same volume by code of its own: every
// directory lists exactly the entries it finds, in its order, or is a read
// error where the oracle cannot read it whole; every file gives exactly the
// bytes of its chain, or none where the chain cannot give them; every
// listed entry is found again under its listed name, and the free space is
// the FAT's free clusters. No allocation is larger than a few times the
// image.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_source.h"
#include "disks/fat/fat_volume.h"
#include "tests/fuzz/fat_oracle.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kOverlayLimit = 16 * 1024;

std::vector<std::uint8_t> soundDiskette() {
  qv::fat::ImageSpec spec;
  spec.format = qv::fat::DisketteFormat::k160;
  spec.label = "FUZZ";
  spec.serial = 0x12345678;
  spec.files.push_back(qv::fat::imageFileOf({}, "README.TXT", std::vector<std::uint8_t>(700, 'r')));
  spec.files.push_back(qv::fat::imageFileOf({}, "EMPTY", {}));
  spec.files.push_back(qv::fat::imageFileOf({"SUB"}, "INNER.DAT", std::vector<std::uint8_t>(1500, 'i')));
  spec.files.push_back(qv::fat::imageFileOf({"SUB", "DEEP"}, "X", std::vector<std::uint8_t>(10, 'x')));
  return qv::fat::buildImage(spec).bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> sound = soundDiskette();
  std::vector<std::uint8_t> image;
  if (size > kOverlayLimit) {
    image.assign(data, data + size);
  } else {
    image = sound;
    std::copy(data, data + size, image.begin());
  }
  qv::fat::MemorySource source(image);
  qv::fuzz::withinMemoryOf(image.size(), [&] {
    qv::fat::Volume::Opened opened = qv::fat::Volume::open(source);
    if (opened.status != qv::fat::Status::ok) return;
    FUZZ_CHECK(opened.volume.has_value(), "opened without a volume");
    qv::fuzz::checkVolume(*opened.volume, image);
  });
  return 0;
}
