// Writing a CD image (ISO 9660, level 1) from a list of files and folders:
// the system area, the primary volume descriptor and the terminator, both
// path tables, the directories and the files, each in consecutive blocks
// of 2048 bytes. Every date on the image is the one of the description and
// everything else comes from it too, so one description gives one image,
// byte for byte. The image is written in order, a piece at a time: the
// files' bytes are never held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv::iso {

struct ImageFile {
  std::vector<std::string> folder;  // level 1 names from the root; {} is the root
  std::string name;                 // "NAME.EXT" of d-characters (A to Z, 0 to 9, _)
  std::uint64_t size = 0;
  // Fills `into` with the file's bytes from `offset` on, called in order
  // from 0 to `size`; false when they could not be had.
  std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)> fill;
};

// A file whose bytes the description holds.
ImageFile imageFileOf(std::vector<std::string> folder, std::string name, std::vector<std::uint8_t> bytes);

// The time every record and the volume descriptor carry (taken as UTC).
struct ImageTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct ImageSpec {
  std::string volumeId;  // up to 32 d-characters (blanks allowed, as DOS labels have them)
  ImageTime time;
  // Folders to make even when no file lies in them; the folders of files
  // are made anyway.
  std::vector<std::vector<std::string>> folders;
  std::vector<ImageFile> files;
};

enum class BuildError {
  none,
  badName,        // a name that is no level 1 name, or a path deeper than 8 levels
  duplicateName,  // two entries of one name in a directory (or a file where a folder is)
  badVolumeId,
  tooLarge,    // a file of 4 GiB or more
  fillFailed,  // a file's bytes could not be had
  writeFailed,
};

struct ImagePlan {
  BuildError error = BuildError::none;
  std::string detail;  // the offending name, for the errors about one
  std::uint64_t imageBytes = 0;
};

// Checks the names and works out the size of the image without reading
// any file.
ImagePlan planImage(const ImageSpec& spec);

// Writes the image to `write` in order; false from `write` ends it
// (writeFailed). The plan tells what went wrong.
ImagePlan writeImage(const ImageSpec& spec, const std::function<bool(std::span<const std::uint8_t>)>& write);

struct BuiltImage {
  ImagePlan plan;  // plan.error == none when `bytes` holds the image
  std::vector<std::uint8_t> bytes;
};

// The image in memory, for images small enough to hold.
BuiltImage buildImage(const ImageSpec& spec);

}  // namespace qv::iso
