// An emulator's configuration file read for its mount lines, on arbitrary
// text, then checked as the drives of a machine over a small tree. Every
// message can go to a terminal as it is. The drives read, written again as
// mount lines, read back as the same drives, without a problem.
//
// The input also describes drives of its own (a letter, a kind and folder
// names from its bytes), written as mount lines in one of the encodings a
// configuration may have: they must be read as exactly those drives. A
// reader that returns nothing fails here.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/shown_text.h"
#include "disks/host_disks.h"
#include "dos/mount_config.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/fuzz/terminal_text.h"
#include "tests/fuzz/utf16_text.h"

namespace fs = std::filesystem;

namespace {

bool printableLines(const std::string& message) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = message.find('\n', start);
    if (!qv::fuzz::isTerminalText(std::string_view(message).substr(start, end - start))) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// A drive as the file describes it, for comparing two readings.
std::string describe(const qv::DriveSetting& d) {
  std::string text(1, d.letter);
  text += d.removable ? " removable" : " fixed";
  text += d.images ? " images" : " folders";
  text += " base=" + d.base.string();
  for (const std::string& folder : d.folders) text += " [" + folder + "]";
  return text;
}

std::string describe(const std::vector<qv::DriveSetting>& drives) {
  std::string text;
  for (const qv::DriveSetting& d : drives) text += describe(d) + "\n";
  return text;
}

// The mount line that sets up `d`, each folder quoted.
std::string mountLine(const qv::DriveSetting& d, const fs::path& configFolder) {
  std::string line = d.images ? "imgmount " : "mount ";
  line += static_cast<char>(d.letter - 'A' + 'a');
  for (const std::string& folder : d.folders) line += " \"" + folder + "\"";
  if (d.removable) line += " -t floppy";
  if (!d.base.empty()) {
    FUZZ_CHECK(d.base == configFolder, "a drive relative to %s", d.base.c_str());
    line += " -pr";
  }
  return line;
}

// A folder name from the input's bytes, as a mount line can hold it
// quoted: valid UTF-8, no line end, quote or NUL, not an option, and not
// the home folder.
std::string folderName(std::string_view bytes) {
  std::string name;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned code = 0;
    const unsigned n = qv::utf8Character(s + i, bytes.size() - i, &code);
    if (n == 0) {
      ++i;
      continue;
    }
    if (code != '\n' && code != '\r' && code != '"' && code != 0) name.append(bytes.substr(i, n));
    i += n;
  }
  if (name.empty() || name[0] == '-' || name[0] == '~') name.insert(0, "f");
  return name;
}

struct Described {
  std::string text;
  std::vector<qv::DriveSetting> drives;
  bool tooLong = false;  // a line beyond the bound of a line
};

// Drives from the input: entries separated by newlines, each a byte for the
// letter and the kind, then folder names separated by byte 1.
Described described(std::string_view input, const fs::path& configFolder) {
  Described d;
  const std::uint8_t options = input.empty() ? 0 : static_cast<std::uint8_t>(input[0]);
  if (!input.empty()) input.remove_prefix(1);
  const char* end = options & 4 ? "\r\n" : "\n";
  std::string text = std::string("[sdl]\n# settings\n[autoexec]") + end;
  bool seen[26] = {};
  while (!input.empty() && d.drives.size() < 26) {
    const std::size_t stop = input.find('\n');
    std::string_view entry = input.substr(0, stop);
    input.remove_prefix(stop == std::string_view::npos ? input.size() : stop + 1);
    if (entry.empty()) continue;
    const auto head = static_cast<std::uint8_t>(entry[0]);
    entry.remove_prefix(1);
    const int letter = head % 26;
    if (seen[letter]) continue;
    seen[letter] = true;
    qv::DriveSetting drive;
    drive.letter = static_cast<char>('A' + letter);
    const int kind = head / 26 % 4;
    if (kind == 2) drive.images = qv::ImageKind::Diskette;
    drive.removable = kind == 1 || kind == 2;
    if (kind == 3) drive.base = configFolder;
    while (true) {
      const std::size_t cut = entry.find('\x01');
      drive.folders.push_back(folderName(entry.substr(0, cut)));
      if (cut == std::string_view::npos || !drive.images) break;
      entry.remove_prefix(cut + 1);
    }
    const std::string line = mountLine(drive, configFolder);
    if (line.size() > qv::kMaxMountLine) d.tooLong = true;
    // The emulator's own commands between the mount lines.
    text += (options & 8 ? "@echo off" + std::string(end) : "") + line + end + (options & 16 ? "c:" : "") + end;
    d.drives.push_back(std::move(drive));
  }
  switch (options & 3) {
    case 0: d.text = text; break;
    case 1: d.text = "\xef\xbb\xbf" + text; break;
    case 2: d.text = qv::fuzz::utf16Text(text, true); break;
    default: d.text = qv::fuzz::utf16Text(text, false); break;
  }
  return d;
}

qv::DriveSettings readText(const std::string& text, const fs::path& root) {
  std::istringstream in(text);
  return qv::driveSettingsFromMounts(in, "fuzz.conf", root / "conf", root / "home");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!qv::fuzz::makeScratch("mount")) return 1;
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "start");
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "home");
  qv::fuzz::makeTree(qv::fuzz::scratchRoot() / "conf");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = qv::fuzz::scratchRoot();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const qv::DriveSettings settings = readText(input, root);

  for (const std::string& problem : settings.problems)
    FUZZ_CHECK(printableLines(problem), "a message a terminal cannot show as it is");
  bool seen[26] = {};
  for (const qv::DriveSetting& drive : settings.drives) {
    FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z', "drive letter %d", drive.letter);
    FUZZ_CHECK(!seen[drive.letter - 'A'], "drive %c: set up twice", drive.letter);
    seen[drive.letter - 'A'] = true;
    FUZZ_CHECK(!drive.folders.empty(), "a mounted drive with no folder or image");
    FUZZ_CHECK(qv::fuzz::isTerminalText(drive.origin), "an origin a terminal cannot show as it is");
    for (const std::string& folder : drive.folders)
      FUZZ_CHECK(folder.find('\0') == std::string::npos, "a folder's name with a NUL byte in it");
  }
  if (settings.problems.empty()) FUZZ_CHECK(!settings.drives.empty(), "a configuration with no drive and no problem");

  // The drives read, written again, read back the same.
  if (!settings.drives.empty()) {
    std::string again = "[autoexec]\n";
    bool tooLong = false;  // the quotes a line gains may take it beyond the bound
    for (const qv::DriveSetting& drive : settings.drives) {
      const std::string line = mountLine(drive, root / "conf");
      tooLong = tooLong || line.size() > qv::kMaxMountLine;
      again += line + "\n";
    }
    const qv::DriveSettings reread = readText(again, root);
    if (tooLong) {
      FUZZ_CHECK(reread.problems.size() == 1 && reread.problems[0].find("is longer than") != std::string::npos,
                 "a line beyond the bound read without its bound named");
    } else {
      FUZZ_CHECK(reread.problems.empty(), "the drives read, written again, have a problem: %s",
                 reread.problems.empty() ? "" : reread.problems[0].c_str());
      FUZZ_CHECK(describe(reread.drives) == describe(settings.drives), "the drives read back otherwise:\n%s\nas\n%s",
                 describe(settings.drives).c_str(), describe(reread.drives).c_str());
    }
  }

  // The input's own drives, read as exactly those.
  const Described d = described(input, root / "conf");
  const qv::DriveSettings mine = readText(d.text, root);
  if (d.tooLong) {
    FUZZ_CHECK(mine.problems.size() == 1 && mine.problems[0].find("is longer than") != std::string::npos,
               "a line beyond the bound read without its bound named");
  } else if (d.drives.empty()) {
    FUZZ_CHECK(mine.problems.size() == 1 && mine.problems[0].find("has no mount line") != std::string::npos,
               "a configuration without mount lines read without saying so");
  } else {
    FUZZ_CHECK(mine.problems.empty(), "mount lines written for drives have a problem: %s", mine.problems[0].c_str());
    FUZZ_CHECK(describe(mine.drives) == describe(d.drives), "the drives written read back otherwise:\n%s\nas\n%s",
               describe(d.drives).c_str(), describe(mine.drives).c_str());
  }

  std::vector<std::string> problems;
  const auto config = qv::machineConfigOf(settings, root / "start", root / "home" / "hd", qv::hostDisks(), problems);
  FUZZ_CHECK(config.has_value() == (problems.empty() && settings.problems.empty()),
             "a machine made despite problems, or refused without one");
  for (const std::string& problem : problems)
    FUZZ_CHECK(printableLines(problem), "a message about the machine a terminal cannot show as it is");
  return 0;
}
