// Image files of every medium, made as users make them: hard disks by
// sfdisk and mkfs.fat (files put in by mtools through image@@offset), CD
// images by genisoimage, diskettes by the image writer. POSIX programs: for
// the tests that only POSIX hosts run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "disks/fat/fat_image_writer.h"
#include "tests/disks/fat/fat_test_support.h"

namespace qv::test {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// A hard-disk image of `volumeMiB` MiB of volume starting at sector
// `start`, with the partition table sfdisk makes of `table` (its lines after
// "label: dos"; none for a bare volume at sector 0), formatted by mkfs.fat
// with `mkfs`. The path for mtools to reach the volume: "image@@offset".
inline std::string makeHardDisk(const std::filesystem::path& image, const std::string& table, std::uint32_t start,
                                std::uint64_t volumeMiB, const std::string& mkfs = "-F 16") {
  const std::uint64_t offset = std::uint64_t{start} * 512;
  std::filesystem::create_directories(image.parent_path());
  std::ofstream(image, std::ios::binary | std::ios::trunc).close();
  std::filesystem::resize_file(image, offset + volumeMiB * kMiB);
  if (!table.empty()) {
    EXPECT_EQ(run("printf 'label: dos\\n" + table + "\\n' | sfdisk -q " + quoted(image.string())).status, 0);
  }
  mtools("PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat " + mkfs + " --offset " + std::to_string(start) + " " +
         quoted(image.string()) + " " + std::to_string(volumeMiB * 1024) + " >/dev/null");
  return image.string() + "@@" + std::to_string(offset);
}

// A CD image of the files of `folder`, as genisoimage writes one (ISO 9660
// level 1 names, with Joliet and Rock Ridge beside them).
inline void makeCdImage(const std::filesystem::path& image, const std::filesystem::path& folder) {
  mtools("genisoimage -quiet -J -R -V QVCD -o " + quoted(image.string()) + " " + quoted(folder.string()));
}

// A 1.44 MB diskette image holding `files` (name, content) in its root.
inline void makeDiskette(const std::filesystem::path& image,
                         const std::vector<std::pair<std::string, std::string>>& files = {}) {
  fat::ImageSpec spec;
  spec.label = "QVDISK";
  for (const auto& [name, content] : files)
    spec.files.push_back(fat::imageFileOf({}, name, Bytes(content.begin(), content.end())));
  const fat::BuiltImage built = fat::buildImage(spec);
  EXPECT_EQ(built.plan.error, fat::BuildError::none);
  writeBytes(image, built.bytes);
}

}  // namespace qv::test
