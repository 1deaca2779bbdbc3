// Writing a diskette image (FAT12, one of the standard formats) from a list
// of files and folders: the boot sector with its parameter block and a boot
// program that only says the disk cannot start the PC, two FATs, the root
// directory and the data, each file in consecutive clusters. Everything on
// the image comes from the description, so one description gives one image,
// byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disks/fat/fat_geometry.h"
#include "disks/fat/fat_time.h"
#include "disks/fat/fat_volume.h"

namespace qv::fat {

struct ImageFile {
  std::vector<std::string> folder;  // DOS names from the root; {} is the root
  std::string name;                 // "NAME.EXT", upper case
  std::uint64_t size = 0;
  // Writes exactly into.size() (== size) bytes of the file; false when they
  // could not be had (the image is then not made).
  std::function<bool(std::span<std::uint8_t> into)> fill;
  std::uint8_t attributes = attr::archive;
};

// A file whose bytes the description holds.
ImageFile imageFileOf(std::vector<std::string> folder, std::string name, std::vector<std::uint8_t> bytes);

struct ImageSpec {
  DisketteFormat format = DisketteFormat::k1440;
  std::optional<std::string> label;  // up to 11 characters, upper case
  std::uint32_t serial = 0;
  DosStamp stamp;  // the date and time of every entry
  // Folders to make even when no file lies in them; the folders of files
  // are made anyway. A directory lists its folders and files in the order
  // they first appear here: `folders`, then `files`.
  std::vector<std::vector<std::string>> folders;
  std::vector<ImageFile> files;
};

enum class BuildError {
  none,
  badName,        // a name that is no 8.3 DOS name
  duplicateName,  // two entries with one name in a directory (or a file where a folder is)
  badLabel,
  diskFull,    // the data does not fit: `excessBytes` says by how much
  rootFull,    // more entries in the root directory than it holds
  fillFailed,  // a file's bytes could not be had
};

struct ImagePlan {
  BuildError error = BuildError::none;
  std::string detail;               // the offending name, for the errors about one
  std::uint64_t neededBytes = 0;    // whole clusters for the files and folders
  std::uint64_t capacityBytes = 0;  // the data area of the format
  std::uint64_t excessBytes = 0;    // neededBytes - capacityBytes when over
  std::uint32_t rootEntriesNeeded = 0;
  std::uint32_t rootEntriesCapacity = 0;
};

// Checks the names and the capacity without reading any file.
ImagePlan planImage(const ImageSpec& spec);

struct BuiltImage {
  ImagePlan plan;  // plan.error == none when `bytes` holds the image
  std::vector<std::uint8_t> bytes;
};

BuiltImage buildImage(const ImageSpec& spec);

}  // namespace qv::fat
