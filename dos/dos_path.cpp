// Taking a DOS path apart and finding its folder on the host.
#include "dos/dos_path.h"

#include "dos/dos_machine.h"
#include "dos/dos_name.h"

namespace qv {

std::string joinDosDirs(const std::vector<std::string>& dirs) {
  std::string text;
  for (const auto& d : dirs) {
    if (!text.empty()) text += '\\';
    text += d;
  }
  return text;
}

std::string DosLocation::folderText() const { return std::string(1, drive) + ":\\" + joinDosDirs(dirs); }

std::string DosLocation::fullText() const {
  std::string text = folderText();
  if (name.empty()) return text;
  if (!dirs.empty()) text += '\\';
  return text + name;
}

DosLocation DosMachine::locate(std::string_view text) const {
  DosLocation loc;
  loc.drive = current_;
  if (text.size() >= 2 && text[1] == ':') {
    loc.drive = driveLetterOf(text);
    text.remove_prefix(2);
    if (loc.drive == 0) {
      loc.fault = DosFault::InvalidName;
      return loc;
    }
  }
  if (!hasDrive(loc.drive)) {
    loc.fault = DosFault::NoSuchDrive;
    return loc;
  }

  const bool rooted = !text.empty() && text.front() == '\\';
  if (rooted) text.remove_prefix(1);
  loc.dirs = rooted ? std::vector<std::string>{} : currentDirectory(loc.drive);

  // Elements between backslashes; the last one may be empty ("A:\SUB\").
  std::vector<std::string_view> elements;
  if (!text.empty()) {
    std::size_t start = 0;
    while (true) {
      const auto sep = text.find('\\', start);
      elements.push_back(text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
      if (sep == std::string_view::npos) break;
      start = sep + 1;
    }
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string_view element = elements[i];
    const bool last = i + 1 == elements.size();
    if (element == ".") continue;
    if (element == "..") {
      if (!loc.dirs.empty()) loc.dirs.pop_back();  // at the root ".." stays there
      continue;
    }
    if (element.empty()) {
      if (last) break;  // a trailing backslash names the folder itself
      loc.fault = DosFault::InvalidName;
      return loc;
    }
    const DosElement normal = normaliseDosElement(element, last);
    if (!normal.valid) {
      loc.fault = DosFault::InvalidName;
      return loc;
    }
    if (last) {
      loc.name = normal.text;
      loc.wildcard = normal.wildcard;
    } else {
      loc.dirs.push_back(normal.text);
    }
  }
  if (loc.folderText().size() > kMaxDirectoryText) {
    loc.fault = DosFault::PathTooLong;
    return loc;
  }
  // Every directory of the path is looked up on the disk in the drive.
  Disk* in = disk(loc.drive);
  loc.fault = in && in->ready() ? in->findDirectory(loc.dirs) : DosFault::NotReady;
  return loc;
}

}  // namespace qv
