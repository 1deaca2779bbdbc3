#include "disks/iso/cue_sheet.h"

#include <algorithm>
#include <array>

namespace qv::iso {

namespace {

struct ModeName {
  TrackMode mode;
  std::string_view name;
  std::uint32_t bytes;
};

constexpr std::array<ModeName, 10> kModes = {{
    {TrackMode::audio, "AUDIO", 2352},
    {TrackMode::cdg, "CDG", 2448},
    {TrackMode::mode1Cooked, "MODE1/2048", 2048},
    {TrackMode::mode1Raw, "MODE1/2352", 2352},
    {TrackMode::mode2Form1, "MODE2/2048", 2048},
    {TrackMode::mode2Form2, "MODE2/2324", 2324},
    {TrackMode::mode2Headerless, "MODE2/2336", 2336},
    {TrackMode::mode2Raw, "MODE2/2352", 2352},
    {TrackMode::cdiHeaderless, "CDI/2336", 2336},
    {TrackMode::cdiRaw, "CDI/2352", 2352},
}};

// Commands a reader of the sheet's data need not follow.
constexpr std::array<std::string_view, 8> kPassedOver = {"CATALOG",   "CDTEXTFILE", "FLAGS",      "ISRC",
                                                         "PERFORMER", "REM",        "SONGWRITER", "TITLE"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The next word of `text` (up to a blank), taken off it.
std::string_view takeWord(std::string_view& text) {
  text = skipBlanks(text);
  std::size_t n = 0;
  while (n < text.size() && !isBlank(text[n])) ++n;
  const std::string_view word = text.substr(0, n);
  text.remove_prefix(n);
  return word;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint32_t numberOf(std::string_view digits) {
  std::uint32_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  return n;
}

// "mm:ss:ff" in frames: minutes of up to three digits, seconds below 60,
// frames below 75.
std::optional<std::uint32_t> positionOf(std::string_view text) {
  const auto first = text.find(':');
  const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view mm = text.substr(0, first);
  const std::string_view ss = text.substr(first + 1, second - first - 1);
  const std::string_view ff = text.substr(second + 1);
  if (!allDigits(mm) || !allDigits(ss) || !allDigits(ff) || mm.size() > 3 || ss.size() > 2 || ff.size() > 2)
    return std::nullopt;
  const std::uint32_t m = numberOf(mm), s = numberOf(ss), f = numberOf(ff);
  if (s >= 60 || f >= kFramesPerSecond) return std::nullopt;
  return (m * 60 + s) * kFramesPerSecond + f;
}

std::string twoDigits(std::uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The frame where a track's part of its file begins: its pregap, if the
// file holds one, else the track.
std::uint32_t firstFrame(const CueTrack& track) { return track.pregapStart.value_or(track.start); }

std::string modeList() {
  std::string list;
  for (const ModeName& m : kModes) list += (list.empty() ? "" : ", ") + std::string(m.name);
  return list;
}

}  // namespace

std::string_view modeName(TrackMode mode) {
  for (const ModeName& m : kModes)
    if (m.mode == mode) return m.name;
  return {};
}

std::uint32_t sectorBytes(TrackMode mode) {
  for (const ModeName& m : kModes)
    if (m.mode == mode) return m.bytes;
  return 2352;
}

std::string positionText(std::uint32_t frames) {
  const std::uint32_t f = frames % kFramesPerSecond;
  const std::uint32_t s = frames / kFramesPerSecond % 60;
  const std::uint32_t m = frames / kFramesPerSecond / 60;
  return twoDigits(m) + ":" + twoDigits(s) + ":" + twoDigits(f);
}

bool CueReader::fail(int number, std::string what) {
  if (!problem_) problem_ = CueProblem{number, std::move(what)};
  return false;
}

CueTrack* CueReader::current() { return sheet_.tracks.empty() ? nullptr : &sheet_.tracks.back(); }

bool CueReader::line(std::string_view text, int number) {
  if (problem_) return false;
  std::string_view rest = text;
  const std::string keyword = upper(takeWord(rest));
  return command(keyword, skipBlanks(rest), number);
}

bool CueReader::command(std::string_view keyword, std::string_view rest, int number) {
  if (keyword.empty()) return true;
  if (std::find(kPassedOver.begin(), kPassedOver.end(), keyword) != kPassedOver.end()) return true;
  if (keyword == "FILE") {
    if (const CueTrack* track = current(); track && !haveStart_)
      return fail(track->line, "track " + twoDigits(static_cast<std::uint32_t>(track->number)) + " has no INDEX 01");
    std::string name;
    if (!rest.empty() && rest.front() == '"') {
      const auto close = rest.find('"', 1);
      if (close == std::string_view::npos) return fail(number, "the file's name has no closing quote");
      name = std::string(rest.substr(1, close - 1));
      rest.remove_prefix(close + 1);
    } else {
      name = std::string(takeWord(rest));
    }
    if (name.empty()) return fail(number, "FILE names no file");
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return fail(number, "the file's name holds a control character");
    // A quote ends a quoted name: no sheet can name such a file twice alike.
    if (name.find('"') != std::string::npos) return fail(number, "the file's name holds a double quote");
    const std::string type = upper(takeWord(rest));
    if (type.empty()) return fail(number, "FILE names no type of file (BINARY for a data track)");
    sheet_.files.push_back(CueFile{std::move(name), type, number});
    haveStart_ = true;
    return true;
  }
  if (keyword == "TRACK") {
    if (sheet_.files.empty()) return fail(number, "TRACK comes before any FILE");
    if (const CueTrack* track = current(); track && !haveStart_)
      return fail(track->line, "track " + twoDigits(static_cast<std::uint32_t>(track->number)) + " has no INDEX 01");
    const std::string_view digits = takeWord(rest);
    if (!allDigits(digits) || digits.size() > 2 || numberOf(digits) == 0)
      return fail(number, "TRACK needs a number from 01 to 99");
    const int trackNumber = static_cast<int>(numberOf(digits));
    if (const CueTrack* track = current(); track && trackNumber != track->number + 1)
      return fail(number, "track " + twoDigits(static_cast<std::uint32_t>(trackNumber)) + " follows track " +
                              twoDigits(static_cast<std::uint32_t>(track->number)) +
                              ": tracks are numbered one after another");
    const std::string mode = upper(takeWord(rest));
    const auto known = std::find_if(kModes.begin(), kModes.end(), [&](const ModeName& m) { return m.name == mode; });
    if (known == kModes.end())
      return fail(number, (mode.empty() ? std::string("TRACK names no mode") : mode + " is no mode of a track") + " (" +
                              modeList() + ")");
    CueTrack track;
    track.number = trackNumber;
    track.mode = known->mode;
    track.file = sheet_.files.size() - 1;
    track.line = number;
    sheet_.tracks.push_back(track);
    haveStart_ = false;
    return true;
  }
  if (keyword == "INDEX") return index(rest, number);
  if (keyword == "PREGAP" || keyword == "POSTGAP") {
    CueTrack* track = current();
    if (!track || track->file != sheet_.files.size() - 1)
      return fail(number, std::string(keyword) + " comes before the TRACK it belongs to");
    const std::optional<std::uint32_t> frames = positionOf(takeWord(rest));
    if (!frames) return fail(number, std::string(keyword) + " needs a length as mm:ss:ff");
    (keyword == "PREGAP" ? track->pregap : track->postgap) = *frames;
    return true;
  }
  return fail(number, std::string(keyword) + " is no command of a CUE sheet");
}

bool CueReader::index(std::string_view rest, int number) {
  CueTrack* track = current();
  if (!track || track->file != sheet_.files.size() - 1)
    return fail(number, "INDEX comes before the TRACK it belongs to");
  const std::string_view digits = takeWord(rest);
  if (!allDigits(digits) || digits.size() > 2) return fail(number, "INDEX needs a number from 00 to 99");
  const std::optional<std::uint32_t> frames = positionOf(takeWord(rest));
  if (!frames) return fail(number, "INDEX needs a position as mm:ss:ff");
  const std::uint32_t which = numberOf(digits);
  // Indexes after the first are marks within the track, which no reader of
  // its data needs.
  if (which > 1) return true;
  if ((which == 0 && track->pregapStart) || (which == 1 && haveStart_))
    return fail(number, "track " + twoDigits(static_cast<std::uint32_t>(track->number)) + " has INDEX " +
                            twoDigits(which) + " twice");
  if (which == 0 && haveStart_) return fail(number, "INDEX 00 comes after INDEX 01");
  if (which == 1 && track->pregapStart && *frames < *track->pregapStart)
    return fail(number, "INDEX 01 lies before INDEX 00 of its track");
  // Within a file, each track lies after the start of the one before.
  if (sheet_.tracks.size() > 1) {
    const CueTrack& before = sheet_.tracks[sheet_.tracks.size() - 2];
    if (before.file == track->file && *frames < before.start)
      return fail(number,
                  "INDEX " + twoDigits(which) + " at " + positionText(*frames) + " lies before the start of track " +
                      twoDigits(static_cast<std::uint32_t>(before.number)) + " at " + positionText(before.start));
  }
  if (which == 0) {
    track->pregapStart = *frames;
  } else {
    track->start = *frames;
    haveStart_ = true;
  }
  return true;
}

std::optional<CueSheet> CueReader::finish() {
  if (!problem_) {
    if (const CueTrack* track = current(); track && !haveStart_)
      fail(track->line, "track " + twoDigits(static_cast<std::uint32_t>(track->number)) + " has no INDEX 01");
    else if (sheet_.tracks.empty())
      fail(0, "names no track");
  }
  if (problem_) return std::nullopt;
  return std::move(sheet_);
}

bool looksLikeCueSheet(std::string_view text) {
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  bool first = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string keyword = upper(takeWord(line));
    if (keyword.empty()) continue;
    if (keyword == "FILE") return true;
    if (first && std::find(kPassedOver.begin(), kPassedOver.end(), keyword) == kPassedOver.end()) return false;
    first = false;
  }
  return false;
}

std::string renderCueSheet(const CueSheet& sheet) {
  std::string text;
  for (std::size_t f = 0; f < sheet.files.size(); ++f) {
    text += "FILE \"" + sheet.files[f].name + "\" " + sheet.files[f].type + "\r\n";
    for (const CueTrack& track : sheet.tracks) {
      if (track.file != f) continue;
      text += "  TRACK " + twoDigits(static_cast<std::uint32_t>(track.number)) + " " +
              std::string(modeName(track.mode)) + "\r\n";
      if (track.pregap) text += "    PREGAP " + positionText(track.pregap) + "\r\n";
      if (track.pregapStart) text += "    INDEX 00 " + positionText(*track.pregapStart) + "\r\n";
      text += "    INDEX 01 " + positionText(track.start) + "\r\n";
      if (track.postgap) text += "    POSTGAP " + positionText(track.postgap) + "\r\n";
    }
  }
  return text;
}

std::optional<DataTrackPlace> firstDataTrack(const CueSheet& sheet, std::string& why) {
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueTrack& track = sheet.tracks[i];
    std::optional<SectorFormat> format;
    switch (track.mode) {
      case TrackMode::audio:
      case TrackMode::cdg: continue;  // music: no CD-ROM drive reads files from it
      case TrackMode::mode1Cooked:
      case TrackMode::mode2Form1: format = SectorFormat::mode1Cooked; break;
      case TrackMode::mode1Raw: format = SectorFormat::mode1Raw; break;
      case TrackMode::mode2Raw: format = SectorFormat::mode2Raw; break;
      case TrackMode::mode2Headerless: format = SectorFormat::mode2Headerless; break;
      case TrackMode::mode2Form2:
      case TrackMode::cdiHeaderless:
      case TrackMode::cdiRaw: break;
    }
    const std::string name = "track " + twoDigits(static_cast<std::uint32_t>(track.number));
    if (!format) {
      why = "has its data in " + name + " of mode " + std::string(modeName(track.mode)) +
            ", which a CD-ROM drive does not read files from";
      return std::nullopt;
    }
    const CueFile& file = sheet.files[track.file];
    if (file.type != "BINARY") {
      why = "keeps its data " + name + " in a " + file.type +
            " file, which holds music: a data track lies in a BINARY file";
      return std::nullopt;
    }
    // Each track before it in the same file takes its frames in its own
    // sector size, from its first frame to the next track's.
    std::uint64_t offset = 0;
    std::size_t first = i;
    while (first > 0 && sheet.tracks[first - 1].file == track.file) --first;
    offset = std::uint64_t{firstFrame(sheet.tracks[first])} * sectorBytes(sheet.tracks[first].mode);
    for (std::size_t u = first; u < i; ++u)
      offset += std::uint64_t{firstFrame(sheet.tracks[u + 1]) - firstFrame(sheet.tracks[u])} *
                sectorBytes(sheet.tracks[u].mode);
    offset += std::uint64_t{track.start - firstFrame(track)} * sectorBytes(track.mode);
    DataTrackPlace place{&track, *format, offset, std::nullopt};
    if (i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == track.file)
      place.sectors = firstFrame(sheet.tracks[i + 1]) - track.start;
    return place;
  }
  why = "holds no data track, only music";
  return std::nullopt;
}

}  // namespace qv::iso
