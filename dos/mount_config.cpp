#include "dos/mount_config.h"

#include <algorithm>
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

const std::set<std::string> kOptionsWithValue = {"-t", "-label", "-size", "-freesize", "-usecd"};
const std::set<std::string> kFlags = {"-ro", "-ioctl", "-noioctl", "-aspi", "-pr", "-nocachedir"};
const std::set<std::string> kMediaTypes = {"dir", "floppy", "cdrom"};

struct Mount {
  char letter = 0;
  // One folder for mount; the images of the stack for imgmount.
  std::vector<std::string> disks;
  bool floppy = false;  // a removable drive
  bool relativeToConfig = false;
  std::optional<ImageKind> images;  // imgmount: the disks are image files of this medium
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

// The words of a mount or imgmount line after the command: its operands
// into `operands`, -pr into the mount, the other flags passed over, and each
// option with a value handed to `takeValue(option, value, reason)` in the
// order of the line. False, with the reason, for an option not in the tables,
// one without its value, or a value `takeValue` refuses.
template <typename TakeValue>
bool readWords(const std::vector<std::string>& words, const std::set<std::string>& flags,
               const std::set<std::string>& optionsWithValue, Mount& mount, std::vector<std::string>& operands,
               std::string& reason, TakeValue takeValue) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      continue;
    }
    const std::string option = lowered(word);
    if (flags.contains(option)) {
      if (option == "-pr") mount.relativeToConfig = true;
      continue;
    }
    if (!optionsWithValue.contains(option)) {
      reason = "the option " + shown(word) + " is not one qv-install can follow";
      return false;
    }
    if (++i == words.size()) {
      reason = "the option " + shown(word) + " has no value";
      return false;
    }
    if (!takeValue(option, words[i], reason)) return false;
  }
  return true;
}

// A mount line's words after the command; the reason when it cannot be
// read as a drive over a folder.
std::optional<Mount> readMount(const std::vector<std::string>& words, std::string& reason) {
  Mount mount;
  std::vector<std::string> operands;
  const bool read = readWords(words, kFlags, kOptionsWithValue, mount, operands, reason,
                              [&mount](const std::string& option, const std::string& value, std::string& refusal) {
                                if (option != "-t") return true;
                                const std::string type = lowered(value);
                                if (!kMediaTypes.contains(type)) {
                                  refusal = "a drive of type " + shown(value) +
                                            " is not one qv-install can serve (dir, floppy or cdrom)";
                                  return false;
                                }
                                mount.floppy = type == "floppy";
                                return true;
                              });
  if (!read) return std::nullopt;
  if (operands.size() != 2) {
    reason = "a drive letter and one folder are needed";
    return std::nullopt;
  }
  const char letter = mountLetter(operands[0]);
  if (letter == 0) {
    reason = shown(operands[0]) + " is not a drive letter";
    return std::nullopt;
  }
  if (operands[1].empty()) {
    reason = "the folder is empty";
    return std::nullopt;
  }
  mount.letter = letter;
  mount.disks = {operands[1]};
  return mount;
}

const std::set<std::string> kImageOptionsWithValue = {"-t", "-fs", "-size", "-ide"};
const std::set<std::string> kImageFlags = {"-ro", "-pr"};

// An imgmount line's words after the command: a drive letter and the
// images of its stack, of the medium -t names (a hard disk when none is
// named, as the emulator takes it). A drive number (0 to 3) instead of a
// letter is a disk for the emulator's own start, which mounts no drive: the
// line is read, and `letter` stays 0.
std::optional<Mount> readImageMount(const std::vector<std::string>& words, std::string& reason) {
  Mount mount;
  std::vector<std::string> operands;
  std::string type = "hdd";
  std::string system = "fat";
  const bool read =
      readWords(words, kImageFlags, kImageOptionsWithValue, mount, operands, reason,
                [&](const std::string& option, const std::string& value, std::string& refusal) {
                  // A diskette's geometry comes from the image itself, a hard
                  // disk's from its partition table: -size is passed over, and
                  // so is where the emulator puts a CD drive (-ide).
                  if (option == "-t") type = lowered(value);
                  if (option == "-fs") system = lowered(value);
                  if (option == "-fs" && system != "fat" && system != "iso" && system != "none") {
                    refusal = "a file system of type " + shown(value) + " is not one qv-install can read (fat, iso)";
                    return false;
                  }
                  return true;
                });
  if (!read) return std::nullopt;
  if (type == "floppy") {
    mount.images = ImageKind::Diskette;
  } else if (type == "hdd") {
    mount.images = ImageKind::HardDisk;
  } else if (type == "iso" || type == "cdrom") {
    mount.images = ImageKind::CdRom;
  } else {
    reason = "an image of type " + shown(type) + " is not one qv-install can serve (floppy, hdd, iso)";
    return std::nullopt;
  }
  if (operands.size() < 2) {
    reason = "a drive letter and at least one image are needed";
    return std::nullopt;
  }
  const bool driveNumber = operands[0].size() == 1 && operands[0][0] >= '0' && operands[0][0] <= '3';
  mount.letter = driveNumber ? 0 : mountLetter(operands[0]);
  if (!driveNumber && mount.letter == 0) {
    reason = shown(operands[0]) + " is not a drive letter";
    return std::nullopt;
  }
  if (!driveNumber && system == "none") {
    reason = "-fs none mounts a disk by its number (0 to 3), not by a drive letter";
    return std::nullopt;
  }
  if (type == "hdd" && operands.size() > 2) {
    reason = "a hard disk takes one image";
    return std::nullopt;
  }
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (operands[i].empty()) {
      reason = "an image name is empty";
      return std::nullopt;
    }
    mount.disks.push_back(operands[i]);
  }
  // A diskette drive and a CD drive take their disks out; a hard disk stays.
  mount.floppy = type != "hdd";
  return mount;
}

// `mount -u X`: the letter the emulator unmounts; nullopt for another
// mount line, or with the reason when -u is not followed by just a letter.
std::optional<char> readUnmount(const std::vector<std::string>& words, std::string& reason) {
  const auto u = std::find_if(words.begin() + 1, words.end(), [](const std::string& w) { return lowered(w) == "-u"; });
  if (u == words.end()) return std::nullopt;
  if (words.size() != 3 || u != words.begin() + 1) {
    reason = "-u takes one drive letter";
    return std::nullopt;
  }
  const std::string& drive = words[2];
  const char letter = drive.empty() ? 0 : dosDriveLetter(drive[0]);
  if (letter == 0 || drive.size() > 2 || (drive.size() == 2 && drive[1] != ':')) {
    reason = shown(drive) + " is not a drive letter";
    return std::nullopt;
  }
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
  const auto earlier =
      std::find_if(mountedOn_.begin(), mountedOn_.end(), [&](const auto& m) { return m.first == mount->letter; });
  if (earlier != mountedOn_.end()) {
    cannotUse(number, line,
              std::string(1, mount->letter) + ": is mounted on line " + std::to_string(earlier->second) + " already");
    return notUnderstood_.size() < kMaxUnusable;
  }
  mountedOn_.emplace_back(mount->letter, number);
  DriveSetting drive;
  drive.letter = mount->letter;
  drive.origin = shown(name_) + " line " + std::to_string(number) + " (" + shown(line) + ")";
  for (const std::string& disk : mount->disks) drive.folders.push_back(homeExpanded(disk, home_));
  drive.removable = mount->floppy;
  drive.images = mount->images;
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
