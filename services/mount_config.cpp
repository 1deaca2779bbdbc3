#include "services/mount_config.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "services/dos_name.h"
#include "services/host_environment.h"
#include "services/host_paths.h"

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
  // One folder for mount; the diskette images of the stack for imgmount.
  std::vector<std::string> disks;
  bool floppy = false;
  bool relativeToConfig = false;
};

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
      reason = "the option " + word + " is not one qv-install can follow";
      return false;
    }
    if (++i == words.size()) {
      reason = "the option " + word + " has no value";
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
  const bool read =
      readWords(words, kFlags, kOptionsWithValue, mount, operands, reason,
                [&mount](const std::string& option, const std::string& value, std::string& refusal) {
                  if (option != "-t") return true;
                  const std::string type = lowered(value);
                  if (!kMediaTypes.contains(type)) {
                    refusal = "a drive of type " + value + " is not one qv-install can serve (dir, floppy or cdrom)";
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
    reason = operands[0] + " is not a drive letter";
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

const std::set<std::string> kImageOptionsWithValue = {"-t", "-fs", "-size"};
const std::set<std::string> kImageFlags = {"-ro", "-pr"};

// An imgmount line's words after the command: a drive letter and the
// diskette images of its stack, with -t floppy. What the emulator would
// mount as a hard disk or a CD is the reason it cannot be read.
std::optional<Mount> readImageMount(const std::vector<std::string>& words, std::string& reason) {
  Mount mount;
  std::vector<std::string> operands;
  std::string type;
  const bool read = readWords(words, kImageFlags, kImageOptionsWithValue, mount, operands, reason,
                              [&type](const std::string& option, const std::string& value, std::string& refusal) {
                                // The geometry of a diskette comes from the image
                                // itself: -size is passed over.
                                if (option == "-t") type = lowered(value);
                                if (option == "-fs" && lowered(value) != "fat") {
                                  refusal = "a file system of type " + value + " is not one qv-install can read (fat)";
                                  return false;
                                }
                                return true;
                              });
  if (!read) return std::nullopt;
  if (type == "iso" || type == "cdrom") {
    reason = "an ISO image cannot serve as a drive: qv-install takes diskette images with -t floppy";
    return std::nullopt;
  }
  if (type.empty() || type == "hdd") {
    // Without -t the emulator takes a hard-disk image, with its partitions.
    reason = "a hard-disk image cannot serve as a drive: qv-install takes diskette images with -t floppy";
    return std::nullopt;
  }
  if (type != "floppy") {
    reason = "an image of type " + type + " is not one qv-install can serve (floppy)";
    return std::nullopt;
  }
  if (operands.size() < 2) {
    reason = "a drive letter and at least one image are needed";
    return std::nullopt;
  }
  mount.letter = mountLetter(operands[0]);
  if (mount.letter == 0) {
    reason = operands[0] + " is not a drive letter";
    return std::nullopt;
  }
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (operands[i].empty()) {
      reason = "an image name is empty";
      return std::nullopt;
    }
    mount.disks.push_back(operands[i]);
  }
  mount.floppy = true;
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
    reason = drive + " is not a drive letter";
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

DriveSettings driveSettingsFromMounts(std::istream& in, const std::string& name, const fs::path& configFolder,
                                      const fs::path& home) {
  DriveSettings settings;
  std::vector<std::string> notUnderstood;
  std::vector<std::pair<char, int>> mountedOn;  // letter, line
  bool inAutoexec = false;
  bool unmounted = false;
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string line = trimmed(raw);
    if (line.starts_with('[')) {
      const auto close = line.find(']');
      inAutoexec = close != std::string::npos && lowered(trimmed(line.substr(1, close - 1))) == "autoexec";
      continue;
    }
    if (!inAutoexec || line.empty()) continue;
    const std::string command = line.starts_with('@') ? trimmed(line.substr(1)) : line;
    const auto words = splitWords(command);
    const std::string verb = words && !words->empty() ? lowered(words->front()) : "";
    const bool mountLine = verb == "mount" || verb == "imgmount";
    if (!words) {
      if (mountLine || lowered(command).starts_with("mount") || lowered(command).starts_with("imgmount"))
        notUnderstood.push_back("line " + std::to_string(number) + ": " + line + " (a quote is not closed)");
      continue;
    }
    if (!mountLine) continue;  // a command of the emulator's own: no drive
    const std::string where = "line " + std::to_string(number) + ": " + line;
    std::string reason;
    if (const std::optional<char> letter = readUnmount(*words, reason)) {
      // The emulator forgets the drive: a later line may mount it again.
      std::erase_if(mountedOn, [&](const auto& m) { return m.first == *letter; });
      std::erase_if(settings.drives, [&](const DriveSetting& d) { return d.letter == *letter; });
      unmounted = true;
      continue;
    }
    if (!reason.empty()) {
      notUnderstood.push_back(where + " (" + reason + ")");
      continue;
    }
    const std::optional<Mount> mount = verb == "imgmount" ? readImageMount(*words, reason) : readMount(*words, reason);
    if (!mount) {
      notUnderstood.push_back(where + " (" + reason + ")");
      continue;
    }
    const auto earlier =
        std::find_if(mountedOn.begin(), mountedOn.end(), [&](const auto& m) { return m.first == mount->letter; });
    if (earlier != mountedOn.end()) {
      notUnderstood.push_back(where + " (" + std::string(1, mount->letter) + ": is mounted on line " +
                              std::to_string(earlier->second) + " already)");
      continue;
    }
    mountedOn.emplace_back(mount->letter, number);
    DriveSetting drive;
    drive.letter = mount->letter;
    drive.origin = name + " line " + std::to_string(number) + " (" + line + ")";
    for (const std::string& disk : mount->disks) drive.folders.push_back(homeExpanded(disk, home));
    drive.removable = mount->floppy;
    if (mount->relativeToConfig) drive.base = configFolder;
    settings.drives.push_back(std::move(drive));
  }

  if (!notUnderstood.empty()) {
    std::string message = name + ": qv-install cannot use these lines of its [autoexec] section:";
    for (const std::string& line : notUnderstood) message += "\n  " + line;
    message += "\nqv-install reads lines such as \"" + host::folderMountExample() + "\", \"" +
               host::floppyMountExample() + "\" and \"imgmount a disk1.img disk2.img -t floppy\"";
    settings.problems.push_back(std::move(message));
  } else if (settings.drives.empty() && unmounted) {
    settings.problems.push_back(name + " unmounts every drive its [autoexec] section mounts: leave the drives mounted");
  } else if (settings.drives.empty()) {
    settings.problems.push_back(name +
                                " has no mount line in an [autoexec] section: name a configuration that mounts the "
                                "drives, such as \"" +
                                host::folderMountExample() + "\"");
  }
  return settings;
}

DriveSettings driveSettingsFromMountsFile(const fs::path& file, const fs::path& home) {
  std::ifstream in(file);
  std::error_code ec;
  if (!in || host::pathKind(file, ec) == host::PathKind::Folder) {
    DriveSettings settings;
    settings.problems.push_back(host::pathText(file) + " cannot be read: name the emulator's configuration file");
    return settings;
  }
  const fs::path folder = fs::absolute(file, ec).parent_path();
  return driveSettingsFromMounts(in, host::pathText(file), folder, home);
}

}  // namespace qv
