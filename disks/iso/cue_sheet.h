// CUE sheets: the text file CD rippers write beside the BIN files of a
// CD's tracks. A sheet names each file and the tracks in it:
//
//   FILE "GAME.BIN" BINARY
//     TRACK 01 MODE1/2352
//       INDEX 01 00:00:00
//     TRACK 02 AUDIO
//       PREGAP 00:02:00
//       INDEX 01 12:34:56
//
// Positions (mm:ss:ff, 75 frames a second) count sectors from the start of
// the track's file; INDEX 00 starts a pregap that lies in the file, INDEX 01
// the track itself; PREGAP and POSTGAP are silence the file does not hold.
// Read as the emulator reads sheets: commands in any case, a name quoted or
// one word, REM, CATALOG, CDTEXTFILE, FLAGS, ISRC, PERFORMER, SONGWRITER and
// TITLE passed over; any other command, a track out of order, a track
// without INDEX 01 or a position that goes back makes the sheet one that
// cannot be used, with its line and what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disks/iso/raw_sectors.h"

namespace qv::iso {

enum class TrackMode {
  audio,
  cdg,
  mode1Cooked,      // MODE1/2048
  mode1Raw,         // MODE1/2352
  mode2Form1,       // MODE2/2048
  mode2Form2,       // MODE2/2324
  mode2Headerless,  // MODE2/2336
  mode2Raw,         // MODE2/2352
  cdiHeaderless,    // CDI/2336
  cdiRaw,           // CDI/2352
};

// As a sheet names it: "MODE1/2352", "AUDIO".
std::string_view modeName(TrackMode mode);
// The bytes one sector of the mode takes in its file.
std::uint32_t sectorBytes(TrackMode mode);

inline constexpr std::uint32_t kFramesPerSecond = 75;

struct CueFile {
  std::string name;  // as the sheet writes it
  std::string type;  // BINARY, MOTOROLA, WAVE, MP3, AIFF ... in upper case
  int line = 0;
  bool operator==(const CueFile& o) const { return name == o.name && type == o.type; }
};

struct CueTrack {
  int number = 0;  // 1 to 99
  TrackMode mode = TrackMode::audio;
  std::size_t file = 0;                      // which of the sheet's files holds it
  std::optional<std::uint32_t> pregapStart;  // INDEX 00, in frames from the start of the file
  std::uint32_t start = 0;                   // INDEX 01
  std::uint32_t pregap = 0;                  // PREGAP, frames the file does not hold
  std::uint32_t postgap = 0;                 // POSTGAP
  int line = 0;
  bool operator==(const CueTrack& o) const {
    return number == o.number && mode == o.mode && file == o.file && pregapStart == o.pregapStart && start == o.start &&
           pregap == o.pregap && postgap == o.postgap;
  }
};

struct CueSheet {
  std::vector<CueFile> files;
  std::vector<CueTrack> tracks;  // in the order of their numbers
  bool operator==(const CueSheet&) const = default;
};

// What makes a sheet one that cannot be used: the line (0 for the sheet as
// a whole) and what is wrong there, completing "line 4 ...".
struct CueProblem {
  int line = 0;
  std::string what;
};

// Reads a sheet line by line (the line's text without its end, counted
// from 1).
class CueReader {
 public:
  // False once the sheet is found to be one that cannot be used.
  bool line(std::string_view text, int number);
  // The sheet, or why it cannot be used: also when it names no track.
  std::optional<CueSheet> finish();
  const std::optional<CueProblem>& problem() const { return problem_; }

 private:
  bool fail(int number, std::string what);
  bool command(std::string_view keyword, std::string_view rest, int number);
  bool index(std::string_view rest, int number);
  CueTrack* current();

  CueSheet sheet_;
  std::optional<CueProblem> problem_;
  bool haveStart_ = true;  // the last track has its INDEX 01 (or there is none yet)
};

// Whether `text` opens a CUE sheet: its first line that is not blank
// starts with one of a sheet's commands, and a FILE command is among its
// lines. `text` is the start of a file, as UTF-8.
bool looksLikeCueSheet(std::string_view text);

// The sheet as a ripper writes it, which CueReader reads back to the same
// sheet (names hold no double quote and no line end).
std::string renderCueSheet(const CueSheet& sheet);

// "mm:ss:ff".
std::string positionText(std::uint32_t frames);

// Where the first data track of a sheet lies in its file: the file, the
// byte where its INDEX 01 starts, its sectors' format, and, when a later
// track follows it in the same file, how many sectors it holds up to there.
struct DataTrackPlace {
  const CueTrack* track = nullptr;
  SectorFormat format = SectorFormat::mode1Cooked;
  std::uint64_t start = 0;
  std::optional<std::uint64_t> sectors;
};

// The first data track; nullopt, with why ("holds no data track", "its data
// track 2 is of mode CDI/2352, which ..."), when there is none that can be
// read as a CD-ROM drive reads one.
std::optional<DataTrackPlace> firstDataTrack(const CueSheet& sheet, std::string& why);

}  // namespace qv::iso
