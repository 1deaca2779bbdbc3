#include "dos/mount_config.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

#include "console/shown_quote.h"
#include "dos/dos_name.h"
#include "dos/text_file.h"
#include "host/host_environment.h"
#include "host/host_paths.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Words separated by blanks; double quotes keep blanks in a word and are
// dropped. nullopt for a quote that is never closed.
std::optional<std::vector<std::string>> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inWord) words.push_back(std::move(word));
  return words;
}

// The words of a line after its command as the emulator's command line
// holds them: an option is looked for by its name in any case and taken
// out, with the word after it when it takes a value, in the order the
// emulator looks for them; the words left are the operands. An option that
// takes a value but ends the line is no option then: it stays an operand.
class LineWords {
 public:
  explicit LineWords(const std::vector<std::string>& words) : words_(words.begin() + 1, words.end()) {}

  bool flag(std::string_view name) {
    const auto at = find(name, false);
    if (at == words_.end()) return false;
    words_.erase(at);
    return true;
  }
  std::optional<std::string> value(std::string_view name) {
    const auto at = find(name, true);
    if (at == words_.end()) return std::nullopt;
    std::string taken = *(at + 1);
    words_.erase(at, at + 2);
    return taken;
  }
  // The first of several options the emulator only warns about, or takes
  // out and passes over.
  void passOver(std::initializer_list<std::string_view> flags, std::initializer_list<std::string_view> values) {
    for (const std::string_view f : flags) flag(f);
    for (const std::string_view v : values) value(v);
  }
  const std::vector<std::string>& operands() const { return words_; }

 private:
  std::vector<std::string>::iterator find(std::string_view name, bool withValue) {
    for (auto it = words_.begin(); it != words_.end(); ++it)
      if (lowered(*it) == name) return withValue && it + 1 == words_.end() ? words_.end() : it;
    return words_.end();
  }
  std::vector<std::string> words_;
};

struct Mount {
  char letter = 0;  // 0: a disk by its number, for the emulator's own start
  // The operands after the drive: a folder (and words the emulator passes
  // over) or images.
  std::vector<std::string> disks;
  bool removable = false;
  bool relativeToConfig = false;
  bool overlay = false;  // -t overlay: disks[0] is laid over the drive mounted before
  DriveSetting::Names names = DriveSetting::Names::FolderOrImages;
  std::optional<ImageKind> images;  // the medium -t names for images
  DriveOptions options;
  bool freeSizeGiven = false, labelGiven = false;
};

// Whether `word` is `command` with one letter added, dropped, changed or
// two neighbours swapped: a mistyped command, not one of its own.
bool oneLetterFrom(const std::string& word, std::string_view command) {
  if (word == command) return false;
  const std::size_t n = word.size(), m = command.size();
  if (n + 1 < m || m + 1 < n) return false;
  std::size_t i = 0;
  while (i < n && i < m && word[i] == command[i]) ++i;
  if (n == m) {
    if (word.substr(i + 1) == command.substr(i + 1)) return true;  // one changed
    return i + 1 < n && word[i] == command[i + 1] && word[i + 1] == command[i] &&
           word.substr(i + 2) == command.substr(i + 2);  // two swapped
  }
  return n > m ? word.substr(i + 1) == command.substr(i) : word.substr(i) == command.substr(i + 1);
}

// The mount command a mistyped word was meant to be, if any.
std::optional<std::string_view> meantCommand(const std::string& verb) {
  for (const std::string_view command : {"mount", "imgmount"})
    if (oneLetterFrom(verb, command)) return command;
  return std::nullopt;
}

// The drive letter of a mount line ("a" or "a:"); 0 when it is none.
char mountLetter(const std::string& drive) {
  const char letter = drive.empty() ? 0 : dosDriveLetter(drive[0]);
  if (letter == 0 || drive.size() > 2 || (drive.size() == 2 && drive[1] != ':')) return 0;
  return letter;
}

bool isDriveNumber(const std::string& drive) { return drive.size() == 1 && drive[0] >= '0' && drive[0] <= '3'; }

// A number as the C library's atoi reads one (blanks, a sign, the digits
// up to the first other character; 0 for none), kept in the 16 bits the
// emulator keeps it in.
std::uint16_t emulatorNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::uint64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    n = (n * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFFFFF;
  return static_cast<std::uint16_t>(negative ? 0 - n : n);
}

// The free space -freesize sets, as the emulator works it out: kilobytes
// in 512-byte sectors on a diskette drive, else megabytes in clusters of
// 16 KiB, at most 65 534 of them.
std::uint64_t freeSizeBytes(const std::string& value, bool floppy) {
  const std::uint16_t size = emulatorNumber(value);
  if (floppy) return std::uint64_t{static_cast<std::uint16_t>(size * 2)} * 512;
  return std::min<std::uint64_t>(std::uint64_t{size} * 64, 65534) * 16 * 1024;
}

// The label as the emulator keeps it: eleven characters, in upper case but
// on a CD-ROM drive.
std::string labelOf(const std::string& value, bool cdRom) {
  std::string label = value.substr(0, 11);
  if (!cdRom) label = dosUpper(label);
  return label;
}

// The drive of a line's first operand; the reason when it is none.
bool readDrive(const std::vector<std::string>& operands, bool numbers, Mount& mount, std::string& reason) {
  if (numbers && isDriveNumber(operands[0])) return true;
  mount.letter = mountLetter(operands[0]);
  if (mount.letter == 0) reason = shown(operands[0]) + " is not a drive letter";
  return mount.letter != 0;
}

// An operand that reads as an option: the emulator would take it as the
// name of a folder or image, and find none.
bool isOptionWord(const std::string& word) { return word.size() >= 2 && word[0] == '-'; }

// Why such an operand cannot be used: an option that needs a value ended
// the line, or it is none the emulator knows.
std::string optionReason(const std::string& word) {
  static const std::set<std::string> withValue = {"-t", "-fs", "-size", "-chs", "-label", "-freesize", "-usecd"};
  if (withValue.contains(lowered(word))) return "the option " + shown(word) + " has no value";
  return "the option " + shown(word) + " is not one qv-install can follow";
}

// A mount line's words, in the emulator's order: -pr, the type, -ro, the
// file system, -ide, -label, the sizes, the options of real CD-ROM drives;
// then the drive and a folder, whose further words the emulator passes
// over, or (the emulator's newer mount, over a file) the images of the
// medium the type names. The reason when it cannot be read so.
std::optional<Mount> readMount(const std::vector<std::string>& words, std::string& reason) {
  Mount mount;
  LineWords w(words);
  mount.relativeToConfig = w.flag("-pr");
  std::string type = lowered(w.value("-t").value_or("dir"));
  if (type == "cdrom") type = "iso";
  if (type == "fdd") type = "floppy";
  if (type != "dir" && type != "floppy" && type != "iso" && type != "overlay" && type != "hdd") {
    reason = "a drive of type " + shown(type) + " is not one the emulator mounts (dir, floppy, cdrom, overlay)";
    return std::nullopt;
  }
  mount.options.readOnly = w.flag("-ro");
  if (const std::optional<std::string> system = w.value("-fs");
      system && lowered(*system) != "fat" && lowered(*system) != "iso" && lowered(*system) != "none") {
    reason = "a file system of type " + shown(*system) + " is not one qv-install can read (fat, iso)";
    return std::nullopt;
  }
  if (!w.value("-ide")) w.flag("-ide");
  const std::optional<std::string> label = w.value("-label");
  const std::optional<std::string> freeSize = w.value("-freesize");
  w.passOver({"-ioctl", "-noioctl", "-ioctl_dx", "-ioctl_mci", "-ioctl_dio", "-aspi", "-nocachedir"},
             {"-size", "-chs", "-usecd"});
  const std::vector<std::string>& operands = w.operands();
  if (operands.size() < 2) {
    reason = "a drive letter and a folder are needed";
    return std::nullopt;
  }
  if (!readDrive(operands, type != "dir" && type != "overlay", mount, reason)) return std::nullopt;
  if (isOptionWord(operands[1])) {
    reason = optionReason(operands[1]);
    return std::nullopt;
  }
  if (operands[1].empty()) {
    reason = "the folder is empty";
    return std::nullopt;
  }
  mount.disks.assign(operands.begin() + 1, operands.end());
  mount.overlay = type == "overlay";
  mount.removable = type == "floppy" || type == "iso";
  mount.options.cdRom = type == "iso";
  if (type == "floppy") mount.images = ImageKind::Diskette;
  if (type == "iso") mount.images = ImageKind::CdRom;
  if (type == "hdd") mount.images = ImageKind::HardDisk;
  // A CD has nothing free, whatever the line says.
  if (freeSize && type != "iso") mount.options.freeBytes = freeSizeBytes(*freeSize, type == "floppy");
  if (label) mount.options.label = labelOf(*label, type == "iso");
  mount.freeSizeGiven = freeSize.has_value() && type != "iso";
  mount.labelGiven = label.has_value();
  return mount;
}

// An imgmount line's words, in the emulator's order: -pr, the type (none:
// the images tell), the file system, -ro, -ide, the sizes, -label;
// then a drive letter and the images of its stack. A drive number (0 to 3),
// or with -fs none a letter A to D, is a disk for the emulator's own start,
// which mounts no drive: the line is read, and `letter` stays 0.
std::optional<Mount> readImageMount(const std::vector<std::string>& words, std::string& reason) {
  Mount mount;
  mount.names = DriveSetting::Names::Images;
  LineWords w(words);
  mount.relativeToConfig = w.flag("-pr");
  // With no type named, the emulator's newer mount tells the medium by the
  // image, as the installer does by its content.
  std::string type = lowered(w.value("-t").value_or("dir"));
  if (type == "cdrom") type = "iso";
  if (type == "fdd") type = "floppy";
  const std::string system = lowered(w.value("-fs").value_or("fat"));
  mount.options.readOnly = w.flag("-ro");
  if (!w.value("-ide")) w.flag("-ide");
  w.passOver({}, {"-size", "-chs"});
  const std::optional<std::string> label = w.value("-label");
  if (type == "floppy") {
    mount.images = ImageKind::Diskette;
  } else if (type == "hdd") {
    mount.images = ImageKind::HardDisk;
  } else if (type == "iso") {
    mount.images = ImageKind::CdRom;
  } else if (type != "dir") {
    reason = "an image of type " + shown(type) + " is not one qv-install can serve (floppy, hdd, iso)";
    return std::nullopt;
  }
  if (system != "fat" && system != "iso" && system != "none") {
    reason = "a file system of type " + shown(system) + " is not one qv-install can read (fat, iso)";
    return std::nullopt;
  }
  const std::vector<std::string>& operands = w.operands();
  if (operands.size() < 2) {
    reason = "a drive letter and at least one image are needed";
    return std::nullopt;
  }
  if (!readDrive(operands, true, mount, reason)) return std::nullopt;
  // The emulator's newer mount starts from A: to D: as from disks 0 to 3.
  if (system == "none" && mount.letter >= 'A' && mount.letter <= 'D') mount.letter = 0;
  if (system == "none" && mount.letter != 0) {
    reason =
        "-fs none mounts a disk by its number (0 to 3), or as A: to D:, not as " + std::string(1, mount.letter) + ":";
    return std::nullopt;
  }
  if (type == "hdd" && operands.size() > 2) {
    reason = "a hard disk takes one image";
    return std::nullopt;
  }
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (isOptionWord(operands[i])) {
      reason = optionReason(operands[i]);
      return std::nullopt;
    }
    if (operands[i].empty()) {
      reason = "an image name is empty";
      return std::nullopt;
    }
    mount.disks.push_back(operands[i]);
  }
  // A diskette drive and a CD drive take their disks out; a hard disk
  // stays; images of no named medium tell by their content.
  mount.removable = type == "floppy" || type == "iso";
  if (label) mount.options.label = labelOf(*label, type == "iso");
  return mount;
}

// `mount -u X` (or `mount X -u`): the letter the emulator unmounts;
// nullopt for another mount line, or with the reason when -u names no
// drive letter. The words after the letter are passed over, as the
// emulator passes them over.
std::optional<char> readUnmount(const std::vector<std::string>& words, std::string& reason) {
  const auto u = std::find_if(words.begin() + 1, words.end(), [](const std::string& w) { return lowered(w) == "-u"; });
  if (u == words.end()) return std::nullopt;
  const auto drive = u + 1 != words.end() ? u + 1 : u != words.begin() + 1 ? words.begin() + 1 : words.end();
  if (drive == words.end()) {
    reason = "-u takes one drive letter";
    return std::nullopt;
  }
  const char letter = mountLetter(*drive);
  if (letter == 0) reason = shown(*drive) + " is not a drive letter";
  if (letter == 0) return std::nullopt;
  return letter;
}

std::string homeExpanded(const std::string& folder, const fs::path& home) {
  if (home.empty()) return folder;
  if (folder == "~") return host::pathText(home);
  if (folder.starts_with("~/")) return host::pathText(home / host::hostPath(folder.substr(2)));
  return folder;
}

}  // namespace

namespace {

// The lines of the file, one at a time, into the drives they mount and the
// lines that cannot be used.
class MountLines {
 public:
  MountLines(const std::string& name, const fs::path& configFolder, const fs::path& home)
      : name_(name), configFolder_(configFolder), home_(home) {}

  // False once so many lines cannot be used that the file is no
  // configuration the emulator reads.
  bool line(const TextLine& text, TextEncoding encoding);
  DriveSettings finish(const TextLines& text);

 private:
  void cannotUse(int number, std::string_view line, const std::string& reason) {
    notUnderstood_.push_back("line " + std::to_string(number) + ": " + shown(line) + " (" + reason + ")");
  }

  std::string name_;
  fs::path configFolder_;
  fs::path home_;
  DriveSettings settings_;
  std::vector<std::string> notUnderstood_;
  std::vector<std::pair<char, int>> mountedOn_;  // letter, line
  bool inAutoexec_ = false;
  bool unmounted_ = false;
};

// Lines that cannot be used, told before the reading gives up on a file
// that is no emulator configuration at all.
constexpr std::size_t kMaxUnusable = 50;

// What to do about a file that cannot be read as a configuration.
constexpr const char* kNameTheFile = "name the emulator's configuration file";

bool MountLines::line(const TextLine& text, TextEncoding encoding) {
  const int number = text.number;
  const std::string line = trimmed(text.text);
  if (line.starts_with('[')) {
    const auto close = line.find(']');
    inAutoexec_ = close != std::string::npos && lowered(trimmed(line.substr(1, close - 1))) == "autoexec";
    return true;
  }
  if (!inAutoexec_ || line.empty()) return true;
  const std::string command = line.starts_with('@') ? trimmed(line.substr(1)) : line;
  const std::string start = lowered(command.substr(0, 8));
  const bool mountCommand = start.starts_with("mount") || start.starts_with("imgmount");
  // The bytes of a mount line become names of folders: a NUL would cut one
  // short, bytes that are no text would name another folder than the user
  // sees.
  if (mountCommand && text.broken != std::string_view::npos) {
    cannotUse(number, line, "the line holds " + brokenText(text, encoding) + ": save the file as UTF-8 text");
    return notUnderstood_.size() < kMaxUnusable;
  }
  if (mountCommand && line.find('\0') != std::string::npos) {
    cannotUse(number, line,
              "the line holds a NUL byte (at byte " + std::to_string(text.text.find('\0') + 1) +
                  "), which no name of a folder can hold");
    return notUnderstood_.size() < kMaxUnusable;
  }
  const auto words = splitWords(command);
  const std::string verb = words && !words->empty() ? lowered(words->front()) : "";
  const bool mountLine = verb == "mount" || verb == "imgmount";
  if (!words) {
    if (mountLine || mountCommand) cannotUse(number, line, "a quote is not closed");
    return notUnderstood_.size() < kMaxUnusable;
  }
  if (!mountLine) {
    // A command of the emulator's own sets up no drive; a mount command
    // with a letter wrong would have, and QV would land elsewhere.
    if (const auto meant = meantCommand(verb))
      cannotUse(number, line, shown(words->front()) + " is not a command: write " + std::string(*meant));
    return notUnderstood_.size() < kMaxUnusable;
  }
  std::string reason;
  if (const std::optional<char> letter = readUnmount(*words, reason)) {
    // The emulator forgets the drive: a later line may mount it again.
    std::erase_if(mountedOn_, [&](const auto& m) { return m.first == *letter; });
    std::erase_if(settings_.drives, [&](const DriveSetting& d) { return d.letter == *letter; });
    unmounted_ = true;
    return true;
  }
  if (!reason.empty()) {
    cannotUse(number, line, reason);
    return notUnderstood_.size() < kMaxUnusable;
  }
  const std::optional<Mount> mount = verb == "imgmount" ? readImageMount(*words, reason) : readMount(*words, reason);
  if (!mount) {
    cannotUse(number, line, reason);
    return notUnderstood_.size() < kMaxUnusable;
  }
  if (mount->letter == 0) return true;  // a disk for the emulator's own start
  const std::string origin = shown(name_) + " line " + std::to_string(number) + " (" + shown(line) + ")";
  const auto earlier =
      std::find_if(mountedOn_.begin(), mountedOn_.end(), [&](const auto& m) { return m.first == mount->letter; });
  if (mount->overlay) {
    // Laid over a folder drive mounted before, as the emulator lays one.
    const auto base = std::find_if(settings_.drives.begin(), settings_.drives.end(),
                                   [&](const DriveSetting& d) { return d.letter == mount->letter; });
    const std::string drive(1, mount->letter);
    if (base == settings_.drives.end()) {
      cannotUse(number, line, "an overlay lies over a drive mounted before it: mount " + lowered(drive) + " first");
      return notUnderstood_.size() < kMaxUnusable;
    }
    if (base->names == DriveSetting::Names::Images || base->options.cdRom) {
      cannotUse(number, line,
                "an overlay lies over a folder, and " + drive + ": is mounted on line " +
                    std::to_string(earlier->second) + " as no folder");
      return notUnderstood_.size() < kMaxUnusable;
    }
    base->overlay = homeExpanded(mount->disks.front(), home_);
    base->overlayBase = mount->relativeToConfig ? configFolder_ : fs::path();
    base->overlayOrigin = origin;
    // The overlaid drive reports what the overlay line sets.
    if (mount->freeSizeGiven) base->options.freeBytes = mount->options.freeBytes;
    if (mount->labelGiven) base->options.label = mount->options.label;
    return true;
  }
  if (earlier != mountedOn_.end()) {
    cannotUse(number, line,
              std::string(1, mount->letter) + ": is mounted on line " + std::to_string(earlier->second) + " already");
    return notUnderstood_.size() < kMaxUnusable;
  }
  mountedOn_.emplace_back(mount->letter, number);
  DriveSetting drive;
  drive.letter = mount->letter;
  drive.origin = origin;
  for (const std::string& disk : mount->disks) drive.folders.push_back(homeExpanded(disk, home_));
  drive.removable = mount->removable;
  drive.names = mount->names;
  drive.images = mount->images;
  drive.options = mount->options;
  if (mount->relativeToConfig) drive.base = configFolder_;
  settings_.drives.push_back(std::move(drive));
  return true;
}

DriveSettings MountLines::finish(const TextLines& text) {
  const std::string name = shown(name_);
  if (const std::optional<TextBound>& bound = text.bound()) {
    settings_.problems.push_back(
        (bound->line > 0 ? name + ": line " + std::to_string(bound->line) + " is " : name + " is ") +
        boundText(*bound, text.bounds()) + ": " + kNameTheFile);
  } else if (!notUnderstood_.empty()) {
    std::string message = name + ": qv-install cannot use these lines of its [autoexec] section:";
    for (const std::string& line : notUnderstood_) message += "\n  " + line;
    if (notUnderstood_.size() >= kMaxUnusable)
      message += "\n  and it read no further: is " + name + " the emulator's configuration file?";
    message += "\nmend or remove them: qv-install reads lines such as \"" + host::folderMountExample() + "\", \"" +
               host::floppyMountExample() +
               "\", \"imgmount a disk1.img disk2.img -t floppy\", \"imgmount c hdd.img -t hdd\" and \"imgmount d "
               "game.iso -t iso\"";
    settings_.problems.push_back(std::move(message));
  } else if (settings_.drives.empty() && unmounted_) {
    settings_.problems.push_back(name +
                                 " unmounts every drive its [autoexec] section mounts: leave the drives mounted");
  } else if (settings_.drives.empty()) {
    settings_.problems.push_back(name +
                                 " has no mount line in an [autoexec] section: name a configuration that mounts the "
                                 "drives, such as \"" +
                                 host::folderMountExample() + "\"");
  }
  return std::move(settings_);
}

}  // namespace

TextBounds mountFileBounds() { return {kMaxMountLine, kMaxMountFile, "an emulator configuration"}; }

DriveSettings driveSettingsFromMounts(std::istream& in, const std::string& name, const fs::path& configFolder,
                                      const fs::path& home) {
  MountLines mounts(name, configFolder, home);
  TextLines text(mountFileBounds(), [&](const TextLine& line) { return mounts.line(line, text.encoding()); });
  char block[64 * 1024];
  while (in) {
    in.read(block, sizeof block);
    if (in.gcount() <= 0 || !text.take(std::string_view(block, static_cast<std::size_t>(in.gcount())))) break;
  }
  text.finish();
  return mounts.finish(text);
}

DriveSettings driveSettingsFromMountsFile(const fs::path& file, const fs::path& home) {
  std::error_code ec;
  const fs::path folder = fs::absolute(file, ec).parent_path();
  MountLines mounts(host::pathText(file), folder, home);
  TextLines text(mountFileBounds(), [&](const TextLine& line) { return mounts.line(line, text.encoding()); });
  const host::UserFileRead read = readTextFile(file, text);
  if (!read.read) {
    DriveSettings settings;
    settings.problems.push_back(shown(file) + " cannot be read (" + read.why + "): " + kNameTheFile);
    return settings;
  }
  return mounts.finish(text);
}

}  // namespace qv
