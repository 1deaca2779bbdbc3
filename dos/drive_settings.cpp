#include "dos/drive_settings.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "console/shown_quote.h"
#include "host/host_environment.h"
#include "host/host_paths.h"
#include "host/image_file.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "DOSDRIVE_";

// The folders of a value, each as the user meant it (without the quotes
// that the host's shell keeps).
std::vector<std::string> splitFolderList(const std::string& text) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (true) {
    const auto separator = text.find(host::diskListSeparator(), start);
    folders.push_back(host::unquotedFolder(
        text.substr(start, separator == std::string::npos ? std::string::npos : separator - start)));
    if (separator == std::string::npos) return folders;
    start = separator + 1;
  }
}

// The separator as the messages show it: ':' (';' on Windows).
std::string separatorText() { return std::string("'") + host::diskListSeparator() + "'"; }

bool namesAFolder(const std::vector<std::string>& folders) {
  for (const auto& folder : folders)
    if (!folder.empty()) return true;
  return false;
}

fs::path resolved(const std::string& folder, const fs::path& base) {
  if (folder.empty()) return {};
  const fs::path path = host::hostPath(folder);
  return (path.is_absolute() ? path : base / path).lexically_normal();
}

// The folder a path names, as the file system sees it (links followed),
// for telling whether two drives share one; empty when there is none.
fs::path identity(const fs::path& folder) {
  std::error_code ec;
  const auto kind = host::pathKind(folder, ec);
  return !kind || *kind == host::PathKind::Missing ? fs::path{} : host::resolvedPath(folder);
}

}  // namespace

std::optional<fs::path> pathBelow(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || !host::sameName(*o, *i)) return std::nullopt;
  }
  fs::path rest;
  for (; i != inner.end(); ++i)
    if (!i->empty()) rest /= *i;
  return rest;
}

namespace {

struct Checked {
  std::string origin;
  DriveConfig drive;
};

// A disk that is a regular file is an image (whatever its name ends in:
// emulator users keep .img, .ima, .vfd, .iso and more).
using host::isImageFile;

// A folder written with the other platform's separator of disks is most
// likely a list of disks: the hint names this host's separator.
std::string separatorHint(const std::string& written) {
  const char foreign = host::foreignDiskSeparator(written);
  if (foreign == 0) return {};
  return std::string(" (the disks of a removable drive are separated by ") + separatorText() + " here, not '" +
         foreign + "')";
}

// A fixed drive's folder must be there; a removable drive's missing folder
// is its door open. `written` is the folder as a list of disks gives it
// (empty for a mount line's one folder); an image's line names an image.
void checkFixedFolder(const std::string& origin, const fs::path& folder, const std::string& written,
                      bool madeOnFirstUse, std::vector<std::string>& problems, bool image = false) {
  std::error_code ec;
  const auto kind = host::pathKind(folder, ec);
  if (kind == host::PathKind::Missing) {
    if (!madeOnFirstUse) {
      problems.push_back(origin + (image ? ": the image " : ": the folder ") + shown(folder) +
                         (image ? " does not exist: name an image that exists"
                                : " does not exist: make it, or name a folder that exists" + separatorHint(written)));
      return;
    }
    // Made when the run first uses it: a file on the way would stop that
    // after the questions, so it is told now.
    fs::path above = folder.parent_path();
    while (above != above.parent_path() && !host::entryExists(above)) above = above.parent_path();
    if (host::pathKind(above, ec) != host::PathKind::Folder)
      problems.push_back(origin + ": the folder " + shown(folder) + " cannot be made, as " + shown(above) +
                         " is not a folder: set DOSDRIVE_C to a folder, or " + host::dataFolderVariables() +
                         " to one where it can be made");
    return;
  }
  if (!kind) {
    problems.push_back(origin + ": the folder " + shown(folder) + " cannot be looked at (" + ec.message() +
                       "): name a folder you may use");
    return;
  }
  // An image was looked at by its content already.
  if (*kind == host::PathKind::File && !madeOnFirstUse) return;
  if (*kind != host::PathKind::Folder)
    problems.push_back(origin + ": " + shown(folder) +
                       (madeOnFirstUse ? " is not a folder: name a folder"
                                       : " is neither a folder nor a disk image: name a folder or an image file"));
}

// The disks of an emulator's imgmount line are image files: a folder among
// them is no disk the emulator would mount (a missing image is the drive
// with its door open).
void checkImageFolders(const std::string& origin, const std::vector<fs::path>& disks,
                       std::vector<std::string>& problems) {
  for (const fs::path& disk : disks) {
    std::error_code ec;
    if (!disk.empty() && host::pathKind(disk, ec) == host::PathKind::Folder)
      problems.push_back(origin + ": " + shown(disk) +
                         " is a folder, not a disk image: mount a folder with a mount line, or name image files");
  }
}

std::string mediumName(ImageKind kind) {
  switch (kind) {
    case ImageKind::Diskette: return "a diskette image";
    case ImageKind::HardDisk: return "a hard-disk image";
    case ImageKind::CdRom: return "a CD image";
    case ImageKind::Unknown: break;
  }
  return "no disk image";
}

// Opens and tells every image of a drive's setting: a file that is no disk
// image, or one of another medium than its line names, is a problem. The
// drive is removable when a diskette or CD image is among its disks, fixed
// when its line names a hard disk.
void checkImages(const DriveSetting& setting, DriveConfig& drive, const DiskOpener& disks,
                 std::vector<std::string>& problems) {
  for (const fs::path& disk : drive.disks) {
    if (disk.empty() || !isImageFile(disk)) continue;
    const ImageIdentity identity = disks.identify(disk);
    if (identity.kind == ImageKind::Unknown) {
      problems.push_back(setting.origin + ": " + shown(disk) + " " + identity.what + ": " +
                         (identity.fix.empty() ? "name a diskette, hard-disk or CD image, or a folder" : identity.fix));
      continue;
    }
    const bool cd = identity.kind == ImageKind::CdRom;
    if (setting.images && (*setting.images == ImageKind::CdRom) != cd) {
      problems.push_back(setting.origin + ": " + shown(disk) + " is " + mediumName(identity.kind) + ", not " +
                         mediumName(*setting.images) + ": mount it with " +
                         (cd                                     ? "-t iso"
                          : identity.kind == ImageKind::HardDisk ? "-t hdd"
                                                                 : "-t floppy"));
      continue;
    }
    if (identity.kind != ImageKind::HardDisk) drive.removable = true;
  }
  if (setting.images == ImageKind::HardDisk) drive.removable = false;
}

// An overlay folder laid over a drive: an existing folder other than the
// drive's own, as the emulator takes one, over a drive of a folder.
void checkOverlay(const DriveSetting& setting, bool images, const fs::path& startFolder, DriveConfig& drive,
                  std::vector<std::string>& problems) {
  const std::string& origin = setting.overlayOrigin;
  if (images) {
    problems.push_back(origin + ": an overlay lies over a folder, and drive " + std::string(1, setting.letter) +
                       ": is " + shown(drive.disks.front()) + ", an image: lay it over a mount line's folder");
    return;
  }
  const fs::path overlay = resolved(setting.overlay, setting.overlayBase.empty() ? startFolder : setting.overlayBase);
  std::error_code ec;
  const auto kind = host::pathKind(overlay, ec);
  if (kind != host::PathKind::Folder) {
    problems.push_back(origin + ": the overlay folder " + shown(overlay) +
                       (kind == host::PathKind::Missing ? " does not exist: make it, as the emulator needs it too"
                                                        : " is not a folder: name a folder"));
    return;
  }
  if (host::sameEntry(overlay, drive.disks.front())) {
    problems.push_back(origin + ": the overlay folder " + shown(overlay) +
                       " is the drive's own folder: name another folder to take the drive's writes");
    return;
  }
  // One inside the other, the drive would show the overlay in itself, and
  // writes into it would land in the folder below (or the other way round).
  const fs::path overlayId = identity(overlay), folderId = identity(drive.disks.front());
  if (!folderId.empty() && (pathBelow(folderId, overlayId) || pathBelow(overlayId, folderId))) {
    problems.push_back(
        origin + ": the overlay folder " + shown(overlay) +
        (pathBelow(folderId, overlayId) ? " lies inside the drive's folder " : " holds the drive's folder ") +
        shown(drive.disks.front()) + ": name a folder outside it to take the drive's writes");
    return;
  }
  drive.options.overlay = overlay;
}

}  // namespace

DriveSettings driveSettingsFromEnvironment(const char* const* environment) {
  DriveSettings settings;
  for (const char* const* entry = environment; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const auto equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    if (!name.starts_with(kPrefix) || equals == std::string_view::npos) continue;
    const std::string_view suffix = name.substr(kPrefix.size());
    if (suffix.size() != 1 || suffix[0] < 'A' || suffix[0] > 'Z') {
      settings.problems.push_back(shown(name) +
                                  " names no drive: name one of DOSDRIVE_A to DOSDRIVE_Z, one upper-case letter "
                                  "each");
      continue;
    }
    DriveSetting drive;
    drive.letter = suffix[0];
    drive.origin = std::string(name);
    const std::string value(text.substr(equals + 1));
    if (const std::string why = host::unreadableText(value); !why.empty()) {
      settings.problems.push_back(drive.origin + " " + why + ": set it again to the folder's name as Windows shows it");
      continue;
    }
    drive.folders = splitFolderList(value);
    drive.removable = drive.folders.size() > 1;
    drive.listOfDisks = true;
    if (value.empty()) {
      settings.problems.push_back(drive.origin + " is empty: give it a folder, or several separated by " +
                                  separatorText() + " for a drive with a stack of disks");
      continue;
    }
    if (!namesAFolder(drive.folders)) {
      settings.problems.push_back(drive.origin + "=" + shown(value) +
                                  " names no folder: give it a folder, or several separated by " + separatorText() +
                                  " for a drive with a stack of disks");
      continue;
    }
    settings.drives.push_back(std::move(drive));
  }
  // The environment keeps no order of its own: drives are told of A to Z.
  std::stable_sort(settings.drives.begin(), settings.drives.end(),
                   [](const DriveSetting& a, const DriveSetting& b) { return a.letter < b.letter; });
  return settings;
}

fs::path homeFolder(const char* const* environment) { return host::homeFolder(environment); }

fs::path defaultHardDiskFolder(const char* const* environment) {
  const fs::path data = host::userDataFolder(environment);
  if (data.empty()) return {};
  return (data / "qv-install" / "C").lexically_normal();
}

std::optional<MachineConfig> machineConfigOf(const DriveSettings& settings, const fs::path& startFolder,
                                             const fs::path& defaultHardDisk, const DiskOpener& disks,
                                             std::vector<std::string>& problems) {
  const std::size_t problemsBefore = problems.size();
  std::vector<Checked> drives;
  auto configured = [&](char letter) {
    for (const Checked& c : drives)
      if (c.drive.letter == letter) return true;
    return false;
  };

  for (const DriveSetting& setting : settings.drives) {
    if (configured(setting.letter)) {
      problems.push_back(setting.origin + ": drive " + setting.letter + ": is set up twice: set it up once");
      continue;
    }
    Checked checked{setting.origin, DriveConfig{.letter = setting.letter,
                                                .removable = setting.removable,
                                                .origin = setting.origin,
                                                .options = setting.options}};
    const fs::path& base = setting.base.empty() ? startFolder : setting.base;
    std::vector<fs::path>& onDisks = checked.drive.disks;
    for (const std::string& folder : setting.folders) onDisks.push_back(resolved(folder, base));
    // A mount line over a folder mounts that folder, and the emulator passes
    // its other words over; over a file it mounts images, as imgmount does,
    // whose content tells what they are.
    bool images = setting.names == DriveSetting::Names::Images;
    if (setting.names == DriveSetting::Names::FolderOrImages) {
      images = !onDisks.front().empty() && isImageFile(onDisks.front());
      if (!images) onDisks.resize(1);
      if (images) checked.drive.options.cdRom = false;
    }
    checkImages(setting, checked.drive, disks, problems);
    if (!checked.drive.removable)
      checkFixedFolder(setting.origin, onDisks.front(), setting.listOfDisks ? setting.folders.front() : std::string(),
                       false, problems, images);
    if (images) checkImageFolders(setting.origin, onDisks, problems);
    if (!setting.overlay.empty()) checkOverlay(setting, images, startFolder, checked.drive, problems);
    drives.push_back(std::move(checked));
  }
  if (settings.drives.empty() && settings.problems.empty())
    drives.push_back(
        {"drive A: (the folder qv-install started in)", DriveConfig{.letter = 'A', .disks = {startFolder}}});
  if (!configured('C') && !defaultHardDisk.empty()) {
    Checked c{"drive C: (the default hard disk)",
              DriveConfig{.letter = 'C', .disks = {defaultHardDisk}, .madeOnFirstUse = true}};
    checkFixedFolder(c.origin, defaultHardDisk, {}, true, problems);
    drives.push_back(std::move(c));
  }

  // Two drives over one folder would be one disk under two letters.
  std::vector<std::pair<fs::path, const Checked*>> seen;
  for (const Checked& c : drives) {
    std::vector<fs::path> folders = c.drive.disks;
    if (!c.drive.options.overlay.empty()) folders.push_back(c.drive.options.overlay);
    for (const fs::path& disk : folders) {
      const fs::path id = disk.empty() ? fs::path{} : identity(disk);
      if (id.empty()) continue;
      for (const auto& [other, owner] : seen) {
        if (owner == &c || !host::sameEntry(other, id)) continue;
        problems.push_back(owner->origin + " and " + c.origin + " name the same " +
                           (isImageFile(id) ? "image " : "folder ") + shown(id) + ": give each drive " +
                           (isImageFile(id) ? "images" : "a folder") + " of its own");
        break;
      }
      seen.emplace_back(id, &c);
    }
  }

  if (problems.size() != problemsBefore || !settings.problems.empty()) return std::nullopt;
  MachineConfig config;
  config.hostCwd = startFolder;
  for (Checked& c : drives) config.drives.push_back(std::move(c.drive));
  return config;
}

bool makeFirstUseFolder(const fs::path& folder, std::string& error, fs::path* firstMade) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = folder; !p.empty() && !host::entryExists(p); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!host::makeUserFolder(*it, ec)) {
      error = "the hard disk folder " + shown(folder) + " cannot be made (" + ec.message() +
              "): set DOSDRIVE_C to a folder, or " + host::dataFolderVariables() + " to one where it can be made";
      return false;
    }
    if (firstMade != nullptr && firstMade->empty()) *firstMade = *it;
  }
  if (host::pathKind(folder, ec) != host::PathKind::Folder) {
    error = "the hard disk folder " + shown(folder) + " is not a folder: set DOSDRIVE_C to a folder";
    return false;
  }
  return true;
}

}  // namespace qv
