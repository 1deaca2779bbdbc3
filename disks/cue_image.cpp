#include "disks/cue_image.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/shown_quote.h"
#include "disks/image_file_source.h"
#include "disks/iso/cue_sheet.h"
#include "disks/iso/iso_volume.h"
#include "disks/iso/raw_sectors.h"
#include "dos/text_file.h"
#include "host/host_folder.h"
#include "host/host_paths.h"
#include "host/image_file.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The start of a file looked at to tell a sheet.
constexpr std::size_t kHead = 4096;

TextBounds cueBounds() { return {kMaxCueLine, kMaxCueSheet, "a CUE sheet"}; }

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool isFileLine(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos || text.size() - first < 5) return false;
  return lowerAscii(std::string(text.substr(first, 5))) == "file " ||
         lowerAscii(std::string(text.substr(first, 5))) == "file\t";
}

CueImage failed(std::string problem, std::string fix) { return CueImage{nullptr, std::move(problem), std::move(fix)}; }

// The BIN a sheet names, looked for as the header says; the problem, with
// what to do, when there is none to read.
struct Found {
  fs::path path;
  std::string problem, fix;
};

Found findBin(const fs::path& folder, const std::string& written) {
  const std::string name = shown(written);
  const std::string beside = "put " + name + " beside the sheet, or mend the sheet's FILE line";
  // Either separator: sheets are written on Windows as often as not.
  std::vector<std::string> parts;
  std::string part;
  for (char c : written + '/') {
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  const bool outside = written.front() == '/' || written.front() == '\\' || (written.size() > 1 && written[1] == ':') ||
                       std::find(parts.begin(), parts.end(), "..") != parts.end();
  if (outside)
    return {{},
            "names " + name + ", a file outside the sheet's folder",
            "put the BIN beside the sheet, and name it there by its name alone"};
  if (parts.empty()) return {{}, "names " + name + ", which is no file's name", beside};
  fs::path at = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<std::vector<host::Entry>> entries = host::listFolder(at);
    if (!entries) return {{}, "names " + name + ", but the folder it would lie in cannot be read", beside};
    // The entry spelt as written, else the one that differs from it only in
    // the case of its letters.
    const host::Entry* match = nullptr;
    int folded = 0;
    for (const host::Entry& e : *entries) {
      if (host::sameName(host::hostPath(e.name), host::hostPath(parts[i]))) {
        match = &e;
        folded = 0;
        break;
      }
      if (lowerAscii(e.name) == lowerAscii(parts[i])) {
        if (folded++ == 0) match = &e;
      }
    }
    if (!match) return {{}, "names " + name + ", which is not there", beside};
    if (folded > 1)
      return {{},
              "names " + name + ", and several files answer to it in letters of another case",
              "name the BIN in the sheet as it is spelt"};
    at /= host::hostPath(match->name);
    const bool last = i + 1 == parts.size();
    if (match->kind == host::EntryKind::Other)
      return {{}, "names " + name + ", which is a link or no regular file", "put the BIN itself beside the sheet"};
    if (!last && match->kind != host::EntryKind::Folder) return {{}, "names " + name + ", which is not there", beside};
    if (last && match->kind != host::EntryKind::File)
      return {{}, "names " + name + ", which is a folder", "name the BIN in the sheet's FILE line"};
  }
  return {at, {}, {}};
}

}  // namespace

bool isCueSheet(fat::ByteSource& file) {
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kHead)));
  if (head.empty() || !file.readAt(0, head)) return false;
  std::string text;
  TextLines lines({kMaxCueLine, kHead, "a CUE sheet"}, [&](const TextLine& line) {
    text.append(line.text);
    text += '\n';
    return true;
  });
  lines.take(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
  lines.finish();
  return iso::looksLikeCueSheet(text);
}

namespace {

// The sheet at `sheet` read, and the BIN of its first data track found.
struct Located {
  iso::CueSheet cue;
  fs::path bin;
};

std::optional<Located> locate(const fs::path& sheet, CueImage& failure) {
  iso::CueReader reader;
  std::optional<std::string> broken;
  TextLines lines(cueBounds(), [&](const TextLine& line) {
    // A FILE line's bytes name a file: bytes that are no text would name
    // another one than the user sees. The other lines are read for their
    // commands alone (titles of other encodings are common).
    if (line.broken != std::string_view::npos && isFileLine(line.text)) {
      broken =
          "is a CUE sheet whose line " + std::to_string(line.number) + " holds " + brokenText(line, lines.encoding());
      return false;
    }
    return reader.line(line.text, line.number);
  });
  const host::UserFileRead read = readTextFile(sheet, lines);
  const auto fail = [&failure](std::string problem, std::string fix) {
    failure = failed(std::move(problem), std::move(fix));
    return std::nullopt;
  };
  if (!read.read) return fail("cannot be read (" + read.why + ")", "name a CUE sheet you may read");
  if (broken) return fail(*broken, "save the sheet as UTF-8 text");
  if (const std::optional<TextBound>& bound = lines.bound())
    return fail(
        (bound->line > 0 ? "is a CUE sheet whose line " + std::to_string(bound->line) + " is " : std::string("is ")) +
            boundText(*bound, lines.bounds()),
        "name the CUE sheet of the CD");
  std::optional<iso::CueSheet> cue = reader.finish();
  if (!cue) {
    const iso::CueProblem& problem = *reader.problem();
    return fail(problem.line > 0
                    ? "is a CUE sheet that cannot be read on line " + std::to_string(problem.line) + ": " + problem.what
                    : "is a CUE sheet that " + problem.what,
                "mend the sheet");
  }
  std::string why;
  const std::optional<iso::DataTrackPlace> place = iso::firstDataTrack(*cue, why);
  if (!place) return fail(why, "name the sheet of a CD-ROM, which holds data");
  const Found bin = findBin(sheet.parent_path(), cue->files[place->track->file].name);
  if (!bin.problem.empty()) return fail(bin.problem, bin.fix);
  return Located{std::move(*cue), bin.path};
}

}  // namespace

std::optional<fs::path> cueBinOf(const fs::path& sheet) {
  std::unique_ptr<host::ImageFile> file = host::openImageFile(sheet);
  if (!file) return std::nullopt;
  ImageFileSource source(std::move(file));
  if (!isCueSheet(source)) return std::nullopt;
  CueImage failure;
  const std::optional<Located> located = locate(sheet, failure);
  return located ? std::optional<fs::path>(located->bin) : std::nullopt;
}

CueImage openCueImage(const fs::path& sheet) {
  CueImage failure;
  const std::optional<Located> located = locate(sheet, failure);
  if (!located) return failure;
  // Found again in the sheet where it now lies (a place points into it).
  std::string why;
  const std::optional<iso::DataTrackPlace> place = iso::firstDataTrack(located->cue, why);
  const iso::CueFile& file = located->cue.files[place->track->file];
  std::unique_ptr<host::ImageFile> opened = host::openImageFile(located->bin);
  if (!opened)
    return failed("names " + shown(file.name) + ", which cannot be opened for reading", "make it readable to you");
  const std::uint64_t binBytes = opened->size();
  const std::string track = "track " + std::to_string(place->track->number);
  auto source = std::make_unique<iso::RawTrackSource>(std::make_unique<ImageFileSource>(std::move(opened)),
                                                      place->start, place->format, place->sectors);
  if (source->size() == 0)
    return failed("starts its data " + track + " at " + iso::positionText(place->track->start) + " (byte " +
                      std::to_string(place->start) + "), past the end of " + shown(file.name) + " (" +
                      std::to_string(binBytes) + " bytes)",
                  "mend the sheet's INDEX 01, or name the whole BIN");
  if (!iso::isIso9660(*source))
    return failed("holds no ISO 9660 volume in its data " + track + " (" +
                      std::string(iso::modeName(place->track->mode)) + " in " + shown(file.name) + ")",
                  "name the sheet of a CD-ROM, whose data DOS reads");
  return CueImage{std::move(source), {}, {}};
}

}  // namespace qv
