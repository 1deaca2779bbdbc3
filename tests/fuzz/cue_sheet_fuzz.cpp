// CUE sheets: the input read as a sheet file (through the reader of text
// files a user names, within a sheet's bounds), and a sheet the input
// describes (files, tracks of every mode, indexes, gaps), rendered as a
// ripper writes it and read back: it must be read as exactly that sheet,
// which a reader returning nothing fails. A sheet read from the input is
// rendered and read back to itself too. Where a sheet has a data track,
// its place in a BIN made of the input's bytes is read through the raw
// sectors: each read within the track gives the user data of its sectors,
// byte for byte, and none past the track or the file.
#include <cstdint>
#include <string>
#include <vector>

#include "console/text_lines.h"
#include "disks/cue_image.h"
#include "disks/iso/cue_sheet.h"
#include "disks/iso/raw_sectors.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using qv::iso::CueSheet;
using qv::iso::CueTrack;
using qv::iso::TrackMode;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t below(std::uint32_t n) {
    const std::uint32_t v = static_cast<std::uint32_t>(next()) << 8 | next();
    return n == 0 ? 0 : v % n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::optional<CueSheet> readLines(const std::string& text, std::optional<qv::iso::CueProblem>* problem = nullptr) {
  qv::iso::CueReader reader;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!reader.line(line, ++number)) break;
    start = end + 1;
  }
  std::optional<CueSheet> sheet = reader.finish();
  if (problem) *problem = reader.problem();
  return sheet;
}

// A sheet of the input's choosing, as a ripper could write it.
CueSheet describedSheet(Bytes& in) {
  static const TrackMode kModes[] = {TrackMode::audio,           TrackMode::cdg,        TrackMode::mode1Cooked,
                                     TrackMode::mode1Raw,        TrackMode::mode2Form1, TrackMode::mode2Form2,
                                     TrackMode::mode2Headerless, TrackMode::mode2Raw,   TrackMode::cdiHeaderless,
                                     TrackMode::cdiRaw};
  static const char* kTypes[] = {"BINARY", "WAVE", "MOTOROLA", "MP3", "AIFF"};
  CueSheet sheet;
  const std::uint32_t files = 1 + in.below(3);
  int number = 1 + static_cast<int>(in.below(5));
  bool anyTrack = false;
  for (std::uint32_t f = 0; f < files; ++f) {
    qv::iso::CueFile file;
    const std::uint32_t length = 1 + in.below(16);
    for (std::uint32_t i = 0; i < length; ++i) {
      char c = static_cast<char>(0x20 + in.below(0x5f));
      if (c == '"') c = '\'';
      file.name += c;
    }
    file.type = kTypes[in.below(5)];
    sheet.files.push_back(file);
    std::uint32_t frame = in.below(1000);
    const std::uint32_t tracks = (f + 1 == files && !anyTrack ? 1 : 0) + in.below(5);
    for (std::uint32_t t = 0; t < tracks && number <= 99; ++t, ++number) {
      CueTrack track;
      track.number = number;
      track.mode = kModes[in.below(10)];
      track.file = f;
      if (in.below(2)) track.pregapStart = frame + in.below(300);
      track.start = track.pregapStart.value_or(frame) + in.below(20000);
      if (in.below(4) == 0) track.pregap = in.below(1000);
      if (in.below(4) == 0) track.postgap = in.below(1000);
      frame = track.start + in.below(5000);
      sheet.tracks.push_back(track);
      anyTrack = true;
    }
  }
  return sheet;
}

// The track's place in a BIN of the input's bytes, read through its raw
// sectors against the file itself.
void checkPlace(const CueSheet& sheet, Bytes& in) {
  std::string why;
  const std::optional<qv::iso::DataTrackPlace> place = qv::iso::firstDataTrack(sheet, why);
  FUZZ_CHECK(place || !why.empty(), "no data track and no reason");
  if (!place) return;
  const qv::iso::SectorLayout layout = qv::iso::layoutOf(place->format);
  // A BIN around the track's start: a few sectors, cut anywhere.
  const std::uint64_t first = place->start > 3 * layout.size ? place->start - 3 * layout.size : 0;
  if (place->start - first > 1 << 16) return;
  std::vector<std::uint8_t> bin(static_cast<std::size_t>(place->start - first + in.below(8 * layout.size)));
  for (auto& b : bin) b = in.next();
  struct Shifted final : qv::fat::ByteSource {
    std::vector<std::uint8_t>& bytes;
    std::uint64_t base;
    Shifted(std::vector<std::uint8_t>& b, std::uint64_t at) : bytes(b), base(at) {}
    std::uint64_t size() const override { return base + bytes.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
      FUZZ_CHECK(offset >= base && offset - base + out.size() <= bytes.size(), "a read outside the BIN");
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset - base), out.size(), out.begin());
      return true;
    }
  };
  qv::iso::RawTrackSource track(std::make_unique<Shifted>(bin, first), place->start, place->format, place->sectors);
  const std::uint64_t sectors = track.size() / qv::iso::kUserDataBytes;
  FUZZ_CHECK(!place->sectors || sectors <= *place->sectors, "more sectors than the track holds");
  const std::uint64_t offset = in.below(static_cast<std::uint32_t>(track.size() + 100));
  std::vector<std::uint8_t> out(in.below(3 * qv::iso::kUserDataBytes));
  const bool inside = offset <= track.size() && out.size() <= track.size() - offset;
  FUZZ_CHECK(track.readAt(offset, out) == inside, "a read %s the track answered otherwise", inside ? "in" : "past");
  for (std::size_t i = 0; inside && i < out.size(); ++i) {
    const std::uint64_t logical = offset + i;
    const std::uint64_t raw = place->start + logical / qv::iso::kUserDataBytes * layout.size + layout.userData +
                              logical % qv::iso::kUserDataBytes;
    FUZZ_CHECK(out[i] == bin[static_cast<std::size_t>(raw - first)], "byte %llu is not the sector's",
               static_cast<unsigned long long>(logical));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input as a sheet file.
  qv::iso::CueReader reader;
  std::string text;
  qv::TextLines lines({qv::kMaxCueLine, qv::kMaxCueSheet, "a CUE sheet"}, [&](const qv::TextLine& line) {
    text.append(line.text);
    text += '\n';
    return reader.line(line.text, line.number);
  });
  lines.take(std::string_view(reinterpret_cast<const char*>(data), size));
  lines.finish();
  const std::optional<CueSheet> read = reader.finish();
  FUZZ_CHECK(read || reader.problem(), "no sheet and no problem");
  if (read) {
    const std::optional<CueSheet> again = readLines(qv::iso::renderCueSheet(*read));
    FUZZ_CHECK(again && *again == *read, "a sheet read from the input renders as another");
    Bytes in(data, size);
    checkPlace(*read, in);
  }
  qv::iso::looksLikeCueSheet(text);

  // A sheet the input describes.
  Bytes in(data, size);
  const CueSheet described = describedSheet(in);
  const std::string rendered = qv::iso::renderCueSheet(described);
  std::optional<qv::iso::CueProblem> problem;
  const std::optional<CueSheet> back = readLines(rendered, &problem);
  FUZZ_CHECK(back, "a sheet rendered from %zu tracks is refused on line %d: %s", described.tracks.size(),
             problem ? problem->line : -1, problem ? problem->what.c_str() : "");
  FUZZ_CHECK(*back == described, "a sheet rendered from %zu tracks reads as another", described.tracks.size());
  FUZZ_CHECK(qv::iso::looksLikeCueSheet(rendered), "a rendered sheet does not look like one");
  checkPlace(described, in);
  return 0;
}
