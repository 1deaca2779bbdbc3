// A CD image kept as a CUE sheet and the BIN file it names (what CD rippers
// write, and what emulator users mount: imgmount d game.cue -t iso). The
// sheet is a text file the user named, read as such within bounds; its
// first data track is read as a CD-ROM drive reads one, 2048 bytes of each
// raw sector, through the ISO 9660 room; music tracks are passed over.
//
// The sheet is outside input (it comes with a game, from anywhere), and so
// is the name of its BIN: a BIN is looked for only in the sheet's folder
// and the folders below it, one name at a time among the names each folder
// holds (the one spelt as written, else the one that differs only in letter
// case), following no link, and only a regular file is read. A name with a
// path outside (an absolute path, a drive, a "..") is named as such.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "disks/fat/fat_source.h"

namespace qv {

// A sheet's lines are short; a sheet of 99 tracks with every comment a
// ripper writes is some 20 KB.
constexpr std::size_t kMaxCueLine = 4096;
constexpr std::size_t kMaxCueSheet = 256 * 1024;

// Whether the file's first bytes are those of a CUE sheet: its first
// command one a sheet starts with, a FILE command among its first lines.
bool isCueSheet(fat::ByteSource& file);

struct CueImage {
  // The logical sectors of the first data track, when the sheet could be
  // used: the ISO 9660 volume of the CD, if it holds one.
  std::unique_ptr<fat::ByteSource> track;
  // Otherwise why not, as the rest of a sentence that starts with the
  // sheet's name ("names GAME.BIN, which is not there"), and what to do.
  std::string problem;
  std::string fix;
};

// The BIN of the first data track of the sheet at `sheet`, when it is a
// sheet that names one that can be read.
std::optional<std::filesystem::path> cueBinOf(const std::filesystem::path& sheet);

// Reads the sheet at `sheet` and opens its first data track.
CueImage openCueImage(const std::filesystem::path& sheet);

}  // namespace qv
