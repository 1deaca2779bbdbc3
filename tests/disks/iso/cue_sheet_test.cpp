// CUE sheets as rippers write them, read to their files and tracks; sheets
// the emulator would refuse, each refused with its line; where the first
// data track lies in its BIN; and the raw sectors of a track read as the
// logical sectors of a CD, cut short or bounded by the next track.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disks/iso/cue_sheet.h"
#include "disks/iso/raw_sectors.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/raw_cd.h"

namespace qv::iso {
namespace {

using test::Bytes;

struct Read {
  std::optional<CueSheet> sheet;
  std::optional<CueProblem> problem;
};

Read read(const std::string& text) {
  CueReader reader;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!reader.line(line, ++number)) break;
    start = end + 1;
  }
  Read r;
  r.sheet = reader.finish();
  r.problem = reader.problem();
  return r;
}

CueTrack track(int number, TrackMode mode, std::size_t file, std::uint32_t start,
               std::optional<std::uint32_t> pregapStart = std::nullopt, std::uint32_t pregap = 0) {
  CueTrack t;
  t.number = number;
  t.mode = mode;
  t.file = file;
  t.start = start;
  t.pregapStart = pregapStart;
  t.pregap = pregap;
  return t;
}

TEST(CueSheet, ReadsWhatRippersWrite) {
  // One BIN holding a data track and music, as most rips of games are;
  // comments, titles, flags and lower case as they come.
  const Read one = read(
      "REM GENRE Game\r\nCATALOG 0000000000000\r\nPERFORMER \"Someone\"\r\nTITLE \"A Game\"\r\n"
      "FILE \"A Game (Track 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
      "  track 02 audio\r\n    FLAGS DCP\r\n    ISRC ABCDE1234567\r\n    TITLE \"Song\"\r\n"
      "    INDEX 00 09:58:10\r\n    INDEX 01 10:00:10\r\n    INDEX 02 11:00:00\r\n  TRACK 03 AUDIO\r\n"
      "    PREGAP 00:02:00\r\n    INDEX 01 12:34:56\r\n    POSTGAP 00:01:00\r\n");
  ASSERT_TRUE(one.sheet) << one.problem->line << ": " << one.problem->what;
  CueTrack third = track(3, TrackMode::audio, 0, (12 * 60 + 34) * 75 + 56, std::nullopt, 150);
  third.postgap = 75;
  EXPECT_EQ(*one.sheet, (CueSheet{{{"A Game (Track 1).bin", "BINARY", 0}},
                                  {track(1, TrackMode::mode1Raw, 0, 0),
                                   track(2, TrackMode::audio, 0, 600 * 75 + 10, (9 * 60 + 58) * 75 + 10), third}}));

  // A file for each track, a name without quotes, a MODE2 data track.
  const Read split = read(
      "FILE game.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\nFILE \"track 2.wav\" WAVE\n"
      " TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n");
  ASSERT_TRUE(split.sheet);
  EXPECT_EQ(*split.sheet, (CueSheet{{{"game.bin", "BINARY", 0}, {"track 2.wav", "WAVE", 0}},
                                    {track(1, TrackMode::mode2Raw, 0, 0), track(2, TrackMode::audio, 1, 150, 0)}}));
  EXPECT_TRUE(looksLikeCueSheet("\xef\xbb\xbf\r\nREM x\nFILE \"a.bin\" BINARY\n"));
  EXPECT_FALSE(looksLikeCueSheet("[autoexec]\nFILE x\n"));
  EXPECT_FALSE(looksLikeCueSheet("REM only a comment\n"));
}

TEST(CueSheet, RefusesWhatTheEmulatorRefusesWithItsLine) {
  const struct {
    const char* text;
    int line;
    const char* what;
  } cases[] = {
      {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nGAP 00:02:00\n", 4,
       "GAP is no command of a CUE sheet"},
      {"TRACK 01 MODE1/2352\n", 1, "TRACK comes before any FILE"},
      {"FILE \"a.bin BINARY\n", 1, "the file's name has no closing quote"},
      {"FILE \"\" BINARY\n", 1, "FILE names no file"},
      {"FILE a\"b.bin BINARY\n", 1, "the file's name holds a double quote"},
      {"FILE a.bin\n", 1, "FILE names no type of file (BINARY for a data track)"},
      {"FILE a.bin BINARY\nTRACK 01 MODE3/2352\n", 2,
       "MODE3/2352 is no mode of a track (AUDIO, CDG, MODE1/2048, MODE1/2352, MODE2/2048, MODE2/2324, MODE2/2336, "
       "MODE2/2352, CDI/2336, CDI/2352)"},
      {"FILE a.bin BINARY\nTRACK 100 AUDIO\n", 2, "TRACK needs a number from 01 to 99"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n", 4,
       "track 03 follows track 01: tracks are numbered one after another"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n", 2, "track 01 has no INDEX 01"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\n", 2, "track 01 has no INDEX 01"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", 3, "INDEX needs a position as mm:ss:ff"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", 3, "INDEX needs a position as mm:ss:ff"},
      {"FILE a.bin BINARY\nINDEX 01 00:00:00\n", 2, "INDEX comes before the TRACK it belongs to"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nINDEX 00 00:00:00\n", 4, "INDEX 00 comes after INDEX 01"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:03:00\nINDEX 01 00:02:00\n", 4,
       "INDEX 01 lies before INDEX 00 of its track"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 01:00:00\nTRACK 02 AUDIO\nINDEX 01 00:30:00\n", 5,
       "INDEX 01 at 00:30:00 lies before the start of track 01 at 01:00:00"},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 2s\n", 3, "PREGAP needs a length as mm:ss:ff"},
      {"REM nothing\n", 0, "names no track"},
  };
  for (const auto& c : cases) {
    const Read r = read(c.text);
    EXPECT_FALSE(r.sheet) << c.text;
    ASSERT_TRUE(r.problem) << c.text;
    EXPECT_EQ(r.problem->line, c.line) << c.text;
    EXPECT_EQ(r.problem->what, c.what) << c.text;
  }
}

TEST(CueSheet, FindsTheFirstDataTrackInItsFile) {
  std::string why;
  // After two music tracks of the same BIN, the second with its pregap in
  // the file: every frame before the data track in the track's own size.
  CueSheet mixed{{{"cd.bin", "BINARY", 0}},
                 {track(1, TrackMode::audio, 0, 0), track(2, TrackMode::cdg, 0, 1000, 900),
                  track(3, TrackMode::mode1Cooked, 0, 2000, 1900), track(4, TrackMode::audio, 0, 5000)}};
  std::optional<DataTrackPlace> place = firstDataTrack(mixed, why);
  ASSERT_TRUE(place) << why;
  EXPECT_EQ(place->track->number, 3);
  EXPECT_EQ(place->format, SectorFormat::mode1Cooked);
  EXPECT_EQ(place->start, 900u * 2352 + 1000u * 2448 + 100u * 2048);
  EXPECT_EQ(place->sectors, 3000u);

  // In a file of its own, after a pregap the file holds.
  CueSheet own{{{"music.wav", "WAVE", 0}, {"data.bin", "BINARY", 0}},
               {track(1, TrackMode::audio, 0, 0), track(2, TrackMode::mode2Raw, 1, 150, 0)}};
  place = firstDataTrack(own, why);
  ASSERT_TRUE(place) << why;
  EXPECT_EQ(place->format, SectorFormat::mode2Raw);
  EXPECT_EQ(place->start, 150u * 2352);
  EXPECT_FALSE(place->sectors);

  EXPECT_FALSE(firstDataTrack(CueSheet{{{"a.wav", "WAVE", 0}}, {track(1, TrackMode::audio, 0, 0)}}, why));
  EXPECT_EQ(why, "holds no data track, only music");
  EXPECT_FALSE(firstDataTrack(CueSheet{{{"a.bin", "BINARY", 0}}, {track(1, TrackMode::cdiRaw, 0, 0)}}, why));
  EXPECT_EQ(why, "has its data in track 01 of mode CDI/2352, which a CD-ROM drive does not read files from");
  EXPECT_FALSE(firstDataTrack(CueSheet{{{"a.mp3", "MP3", 0}}, {track(1, TrackMode::mode1Raw, 0, 0)}}, why));
  EXPECT_EQ(why, "keeps its data track 01 in a MP3 file, which holds music: a data track lies in a BINARY file");
}

// A source of the track's raw sectors gives the user data of each, and no
// byte of a sector cut short or past its track.
TEST(RawTrackSource, GivesTheUserDataOfWholeSectorsOnly) {
  const Bytes data = test::patterned(5 * 2048, 9);
  for (const SectorFormat format :
       {SectorFormat::mode1Cooked, SectorFormat::mode1Raw, SectorFormat::mode2Raw, SectorFormat::mode2Headerless}) {
    SCOPED_TRACE(std::string(formatName(format)));
    const SectorLayout layout = layoutOf(format);
    Bytes file(3 * layout.size, 0xEE);  // a pregap before the track
    const Bytes raw = test::rawSectors(data, format);
    file.insert(file.end(), raw.begin(), raw.end());
    RawTrackSource whole(std::make_unique<fat::MemorySource>(file), 3 * layout.size, format);
    EXPECT_EQ(whole.size(), data.size());
    Bytes out(data.size());
    ASSERT_TRUE(whole.readAt(0, out));
    EXPECT_EQ(out, data);
    Bytes middle(3000);  // across a sector's end
    ASSERT_TRUE(whole.readAt(1500, middle));
    EXPECT_EQ(middle, Bytes(data.begin() + 1500, data.begin() + 4500));

    // Cut in the user data of the last sector: four sectors are left.
    Bytes cut(file.begin(), file.end() - static_cast<std::ptrdiff_t>(layout.size - layout.userData - 1000));
    RawTrackSource short4(std::make_unique<fat::MemorySource>(cut), 3 * layout.size, format);
    EXPECT_EQ(short4.size(), 4u * 2048);
    Bytes last(2048);
    EXPECT_FALSE(short4.readAt(4 * 2048, last));
    EXPECT_FALSE(short4.readAt(3 * 2048 + 1, last));
    EXPECT_TRUE(short4.readAt(3 * 2048, last));

    // Bounded by the next track, and starting past the end of the file.
    RawTrackSource bounded(std::make_unique<fat::MemorySource>(file), 3 * layout.size, format, 2);
    EXPECT_EQ(bounded.size(), 2u * 2048);
    EXPECT_FALSE(bounded.readAt(2 * 2048, last));
    RawTrackSource past(std::make_unique<fat::MemorySource>(file), file.size() + layout.size, format);
    EXPECT_EQ(past.size(), 0u);
  }
}

}  // namespace
}  // namespace qv::iso
