#include "dos/copy_command.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "console/console.h"
#include "dos/dos_folder.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"
#include "dos/image_disk.h"
#include "dos/interpreter_messages.h"
#include "host/file_copy.h"
#include "host/host_folder.h"
#include "host/host_handle.h"

namespace qv {

namespace {

// A file to copy: its name on the host and its DOS name.
struct SourceFile {
  std::string hostName;
  std::string dosName;
};

// The files to copy, all in one folder, held open so that the files copied
// are the ones found there.
struct Sources {
  HostHandle folder;
  // Or, on an image disk, the image and the directory in it.
  std::unique_ptr<ImageDisk> image;
  char imageDrive = 0;
  std::vector<std::string> imageDirs;
  std::vector<SourceFile> files;
  bool several = false;    // a wildcard or a directory: names are echoed
  std::string echoPrefix;  // the source as typed, up to its file name
};

// Where the copies go: into a folder under their own names, or one file.
struct Destination {
  char drive = 0;
  HostHandle folder;
  std::optional<std::string> fileName;  // DOS name of the one target file
};

bool isSwitch(const std::string& word) { return !word.empty() && word[0] == '/'; }

// The switches COPY knows; they change nothing for a binary copy of a file.
bool isKnownSwitch(const std::string& word) {
  std::string w = dosUpper(word);
  return w == "/A" || w == "/B" || w == "/V" || w == "/Y" || w == "/-Y";
}

// A drive spec at the start of an argument that names no drive.
bool namesMissingDrive(const DosMachine& machine, const std::string& word) {
  if (word.size() < 2 || word[1] != ':') return false;
  const char letter = driveLetterOf(word);
  return letter == 0 || !machine.hasDrive(letter);
}

char driveOf(const DosMachine& machine, const DosLocation& location, const std::string& word) {
  if (location.drive != 0) return location.drive;
  if (const char letter = driveLetterOf(word)) return letter;
  return machine.currentDrive();
}

std::string echoPrefixOf(const std::string& typed) {
  std::size_t cut = typed.find_last_of("\\:/");
  return cut == std::string::npos ? std::string() : typed.substr(0, cut + 1);
}

bool allWildcards(const std::string& name) {
  FcbName fcb = toFcbName(name);
  return std::all_of(fcb.begin(), fcb.end(), [](char c) { return c == '?'; });
}

// The files of a directory's entries that match a pattern, in their order.
std::vector<SourceFile> matchingFiles(const std::vector<DosEntry>& entries, const std::string& pattern) {
  std::vector<SourceFile> files;
  for (const DosEntry& entry : entries)
    if (!entry.directory && dosNameMatches(pattern, entry.dosName)) files.push_back({entry.hostName, entry.dosName});
  return files;
}

// A DOS program on a diskette image has no execute bits to keep: its copy
// gets them by its extension, as DOS tells programs.
bool isProgramName(const std::string& dosName) {
  const auto dot = dosName.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : dosName.substr(dot + 1);
  return extension == "EXE" || extension == "COM" || extension == "BAT";
}

// The visible files of an open folder that match a pattern, in DOS name order.
std::vector<SourceFile> matchingFiles(NativeHandle folder, const std::string& pattern) {
  std::vector<SourceFile> files;
  for (const DosEntry& entry : readDosFolderAt(folder)) {
    if (!entry.directory && dosNameMatches(pattern, entry.dosName)) files.push_back({entry.hostName, entry.dosName});
  }
  return files;
}

class CopyRun {
 public:
  CopyRun(DosMachine& machine, Console& console) : machine_(machine), console_(console) {}

  void run(const std::string& source, const std::optional<std::string>& destination) {
    std::optional<Sources> sources = findSources(source);
    if (!sources) return;
    std::optional<Destination> target = findDestination(destination);
    if (!target) return;
    if (target->fileName && sources->files.size() > 1) return fail(message::kSeveralIntoOne);
    for (const SourceFile& file : sources->files) {
      if (sources->several) message::printLine(console_, sources->echoPrefix + file.dosName);
      if (!(sources->image ? copyOneFromImage(*sources, file, *target) : copyOne(sources->folder.get(), file, *target)))
        return;
      ++copied_;
    }
    message::printLine(console_, message::filesCopied(copied_));
  }

 private:
  // Prints a failure and the count of what was copied before it.
  void fail(std::string_view text) {
    message::printLine(console_, text);
    message::printLine(console_, message::filesCopied(copied_));
  }

  enum class Side { Source, Destination };

  // Prints COMMAND.COM's words for a name that could not be located; false
  // when it was located.
  bool reportFault(const DosLocation& where, const std::string& typed, Side side) {
    switch (where.fault) {
      case DosFault::None: return false;
      case DosFault::NoSuchDrive: message::printLine(console_, message::kInvalidDrive); return true;
      case DosFault::NotReady: {
        // Nobody is asked to retry: the command ends here.
        const char drive = driveOf(machine_, where, typed);
        message::printLine(console_,
                           side == Side::Source ? message::notReadyReading(drive) : message::notReadyWriting(drive));
        return true;
      }
      case DosFault::PathNotFound:
      case DosFault::PathTooLong:
        // Also a destination ending in "\" whose directory does not exist:
        // nothing is created in its place.
        fail(message::kPathNotFound);
        return true;
      case DosFault::InvalidName:
        fail(side == Side::Source ? std::string(message::kFileNotFound) + typed : std::string(message::kCreationError));
        return true;
      case DosFault::Unformatted:
      case DosFault::ReadError:
        // A disk that cannot be read, as a critical error: nobody is asked
        // to retry, the command ends here.
        message::printLine(console_, readErrorText(where.fault, driveOf(machine_, where, typed)));
        return true;
    }
    return true;
  }

  static std::string readErrorText(DosFault fault, char drive) {
    return fault == DosFault::Unformatted ? message::generalFailureReading(drive) : message::dataErrorReading(drive);
  }

  // The sources on an image disk: the files of its directory that match.
  std::optional<Sources> findImageSources(const DosLocation& where, const std::string& typed) {
    Sources sources;
    sources.echoPrefix = echoPrefixOf(typed);
    sources.imageDrive = where.drive;
    sources.imageDirs = where.dirs;
    DosFault fault = DosFault::None;
    sources.image = machine_.openImage(where.drive, fault);
    std::vector<DosEntry> entries;
    if (sources.image) fault = sources.image->entries(where.dirs, entries);
    if (fault == DosFault::None && !where.name.empty() && !where.wildcard) {
      const auto entry =
          std::find_if(entries.begin(), entries.end(), [&](const DosEntry& e) { return e.dosName == where.name; });
      if (entry != entries.end() && entry->directory) {
        // A directory: every file in it.
        sources.echoPrefix = typed + "\\";
        sources.imageDirs.push_back(entry->dosName);
        fault = sources.image->entries(sources.imageDirs, entries);
        if (fault == DosFault::None) sources.files = matchingFiles(entries, "*.*");
      } else if (entry != entries.end()) {
        sources.files.push_back({entry->hostName, entry->dosName});
      }
    } else if (fault == DosFault::None) {
      sources.several = true;
      sources.files = matchingFiles(entries, where.name.empty() ? "*.*" : where.name);
    }
    if (fault == DosFault::NotReady) {
      message::printLine(console_, message::notReadyReading(where.drive));
      return std::nullopt;
    }
    if (fault == DosFault::Unformatted || fault == DosFault::ReadError) {
      message::printLine(console_, readErrorText(fault, where.drive));
      return std::nullopt;
    }
    if (sources.files.empty()) {
      fail(std::string(message::kFileNotFound) + typed);
      return std::nullopt;
    }
    if (sources.imageDirs.size() > where.dirs.size()) sources.several = true;
    return sources;
  }

  std::optional<Sources> findSources(const std::string& typed) {
    DosLocation where = machine_.locate(typed);
    if (reportFault(where, typed, Side::Source)) return std::nullopt;

    if (machine_.holdsImage(where.drive)) return findImageSources(where, typed);

    Sources sources;
    sources.echoPrefix = echoPrefixOf(typed);
    sources.folder = machine_.openFolder(where.drive, where.dirs);
    if (!sources.folder.valid()) {
      // The folder was there a moment ago: it went, or became a link.
      fail(message::kPathNotFound);
      return std::nullopt;
    }
    if (where.name.empty()) {
      // "A:" or "SUB\": every file of that directory.
      sources.several = true;
      sources.files = matchingFiles(sources.folder.get(), "*.*");
    } else if (where.wildcard) {
      sources.several = true;
      sources.files = matchingFiles(sources.folder.get(), where.name);
    } else if (std::optional<DosEntry> entry = findDosEntryAt(sources.folder.get(), where.name)) {
      if (entry->directory) {
        sources.several = true;
        sources.echoPrefix = typed + "\\";
        std::vector<std::string> inner = where.dirs;
        inner.push_back(entry->dosName);
        sources.folder = machine_.openFolder(where.drive, inner);
        if (sources.folder.valid()) sources.files = matchingFiles(sources.folder.get(), "*.*");
      } else {
        sources.files.push_back({entry->hostName, entry->dosName});
      }
    }
    if (sources.files.empty()) {
      fail(std::string(message::kFileNotFound) + typed);
      return std::nullopt;
    }
    return sources;
  }

  std::optional<Destination> findDestination(const std::optional<std::string>& typed) {
    std::string text = typed.value_or("");
    DosLocation where = machine_.locate(text);
    if (reportFault(where, text, Side::Destination)) return std::nullopt;
    if (machine_.holdsImage(where.drive)) {
      // An image disk is write-protected: nothing is written to it.
      fail(message::writeProtect(where.drive));
      return std::nullopt;
    }

    Destination target{where.drive != 0 ? where.drive : driveOf(machine_, where, text),
                       machine_.openFolder(where.drive, where.dirs),
                       {}};
    if (!target.folder.valid()) {
      fail(message::kPathNotFound);
      return std::nullopt;
    }
    if (where.name.empty()) return target;
    if (where.wildcard) {
      // "*.*" keeps the names; renaming by pattern is not offered.
      if (allWildcards(where.name)) return target;
      fail(message::kCreationError);
      return std::nullopt;
    }
    std::optional<DosEntry> entry = findDosEntryAt(target.folder.get(), where.name);
    if (entry && entry->directory) {
      std::vector<std::string> inner = where.dirs;
      inner.push_back(entry->dosName);
      target.folder = machine_.openFolder(where.drive, inner);
      if (!target.folder.valid()) {
        fail(message::kPathNotFound);
        return std::nullopt;
      }
    } else {
      target.fileName = where.name;
    }
    return target;
  }

  // The host name in `folder` that the DOS name `dosName` stands for: the
  // existing file's own spelling, or the upper-case name for a new file.
  // Empty when that name is taken by a directory or by a host entry the DOS
  // layer does not show (which must not be replaced).
  static std::string targetName(NativeHandle folder, const std::string& dosName) {
    if (std::optional<DosEntry> entry = findDosEntryAt(folder, dosName)) {
      return entry->directory ? std::string() : entry->hostName;
    }
    bool missing = false;
    if (host::entryStatus(folder, dosName, &missing) || !missing) return {};
    return dosName;
  }

  static bool sameFile(NativeHandle folderA, const std::string& a, NativeHandle folderB, const std::string& b) {
    const auto first = host::entryStatus(folderA, a);
    const auto second = host::entryStatus(folderB, b);
    return first && second && first->device == second->device && first->inode == second->inode;
  }

  // An existing file that nobody may write (DOS's read-only attribute).
  static bool isReadOnly(NativeHandle folder, const std::string& name) {
    const auto status = host::entryStatus(folder, name);
    return status && !status->writable;
  }

  bool copyOne(NativeHandle sourceFolder, const SourceFile& file, const Destination& target) {
    const NativeHandle folder = target.folder.get();
    const std::string destination = targetName(folder, target.fileName.value_or(file.dosName));
    if (destination.empty()) {
      fail(message::kCreationError);
      return false;
    }
    if (sameFile(sourceFolder, file.hostName, folder, destination)) {
      fail(message::kOntoItself);
      return false;
    }
    if (isReadOnly(folder, destination)) {
      // Renaming over it would bypass its protection; writing into it would fail.
      fail(message::kAccessDenied);
      return false;
    }
    CopyResult result = copyHostFile(sourceFolder, file.hostName, folder, destination);
    switch (result.outcome) {
      case CopyOutcome::Copied: return true;
      case CopyOutcome::DiskFull: fail(message::kDiskFull); return false;
      case CopyOutcome::SourceUnreadable:
        if (result.error == EACCES || result.error == EPERM) {
          fail(message::kAccessDenied);
        } else {
          fail(std::string(message::kFileNotFound) + file.dosName);
        }
        return false;
      case CopyOutcome::DestinationUnwritable:
        if (result.error == EROFS) {
          fail(message::writeProtect(target.drive));
        } else {
          fail(message::kCreationError);
        }
        return false;
    }
    return false;
  }

  // A file out of an image: read whole from the image into a temporary
  // beside the destination, named only once every byte arrived. A file that
  // cannot be read whole leaves nothing behind.
  bool copyOneFromImage(Sources& sources, const SourceFile& file, const Destination& target) {
    const NativeHandle folder = target.folder.get();
    const std::string destination = targetName(folder, target.fileName.value_or(file.dosName));
    if (destination.empty()) {
      fail(message::kCreationError);
      return false;
    }
    if (isReadOnly(folder, destination)) {
      fail(message::kAccessDenied);
      return false;
    }
    FileWriter writer(folder, destination);
    if (isProgramName(file.dosName)) writer.makeExecutable();
    if (writer.status().outcome == CopyOutcome::Copied) {
      const DosFault fault =
          sources.image->readFile(sources.imageDirs, file.dosName, [&](std::span<const std::uint8_t> chunk) {
            return writer.write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
          });
      if (fault == DosFault::PathNotFound) {
        fail(std::string(message::kFileNotFound) + file.dosName);
        return false;
      }
      if (fault != DosFault::None) {
        message::printLine(console_, readErrorText(fault, sources.imageDrive));
        return false;
      }
    }
    const CopyResult result = writer.finish();
    switch (result.outcome) {
      case CopyOutcome::Copied: return true;
      case CopyOutcome::DiskFull: fail(message::kDiskFull); return false;
      case CopyOutcome::SourceUnreadable:
      case CopyOutcome::DestinationUnwritable:
        fail(result.error == EROFS ? message::writeProtect(target.drive) : std::string(message::kCreationError));
        return false;
    }
    return false;
  }

  DosMachine& machine_;
  Console& console_;
  int copied_ = 0;
};

}  // namespace

void runCopyCommand(DosMachine& machine, Console& console, const std::vector<std::string>& words) {
  std::vector<std::string> names;
  for (const std::string& word : words) {
    if (!isSwitch(word)) {
      names.push_back(word);
    } else if (!isKnownSwitch(word)) {
      message::printLine(console, std::string(message::kInvalidSwitch) + word);
      return;
    }
  }
  if (names.empty()) return message::printLine(console, message::kRequiredParameter);
  if (names.size() > 2) return message::printLine(console, message::kTooManyParameters);
  // Drive letters are checked before anything is read, as COMMAND.COM does.
  for (const std::string& name : names) {
    if (namesMissingDrive(machine, name)) return message::printLine(console, message::kInvalidDrive);
  }
  std::optional<std::string> destination;
  if (names.size() == 2) destination = names[1];
  CopyRun(machine, console).run(names[0], destination);
}

}  // namespace qv
