#include "dos/copy_command.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "console/console.h"
#include "dos/disk.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"
#include "dos/fault_messages.h"
#include "dos/interpreter_messages.h"

namespace qv {

namespace {

// The files to copy, all in one directory, held open so that the files
// copied are the ones found there.
struct Sources {
  char drive = 0;
  std::unique_ptr<DiskDirectory> directory;
  std::vector<DosEntry> files;
  bool several = false;    // a wildcard or a directory: names are echoed
  std::string echoPrefix;  // the source as typed, up to its file name
};

// Where the copies go: into a directory under their own names, or one file.
struct Destination {
  char drive = 0;
  std::unique_ptr<DiskDirectory> directory;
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

// The files among a directory's entries that match a pattern, in their order.
std::vector<DosEntry> matchingFiles(const std::vector<DosEntry>& entries, const std::string& pattern) {
  std::vector<DosEntry> files;
  for (const DosEntry& entry : entries)
    if (!entry.directory && dosNameMatches(pattern, entry.dosName)) files.push_back(entry);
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
    for (const DosEntry& file : sources->files) {
      if (sources->several) message::printLine(console_, sources->echoPrefix + file.dosName);
      const CopyEnd end = target->directory->copyIn(target->fileName.value_or(file.dosName), *sources->directory, file);
      if (!end.ok()) {
        report(end.fault, end.inSource ? sources->drive : target->drive,
               end.inSource ? message::Access::Reading : message::Access::Writing, file.dosName);
        return;
      }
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

  // Prints the words for a fault: a critical error of the drive alone, any
  // other failure with the count.
  void report(DosFault fault, char drive, message::Access access, std::string_view name) {
    const message::FaultText said = message::forFault(fault, drive, access, name);
    if (said.critical) {
      message::printLine(console_, said.text);
    } else {
      fail(said.text);
    }
  }

  // Reports a name that could not be located; false when it was located.
  bool reportFault(const DosLocation& where, const std::string& typed, message::Access access) {
    if (where.ok()) return false;
    report(where.fault, driveOf(machine_, where, typed), access, typed);
    return true;
  }

  std::optional<Sources> findSources(const std::string& typed) {
    DosLocation where = machine_.locate(typed);
    if (reportFault(where, typed, message::Access::Reading)) return std::nullopt;

    Sources sources;
    sources.drive = where.drive;
    sources.echoPrefix = echoPrefixOf(typed);
    DosFault fault = DosFault::None;
    sources.directory = machine_.openDirectory(where.drive, where.dirs, fault);
    std::vector<DosEntry> entries;
    DosEntry entry;
    if (!sources.directory) {
      // `fault` tells: the directory went since it was located, or cannot
      // be read.
    } else if (where.name.empty() || where.wildcard) {
      // "A:" or "SUB\": every file of that directory; or those that match.
      sources.several = true;
      fault = sources.directory->list(entries);
      sources.files = matchingFiles(entries, where.name.empty() ? "*.*" : where.name);
    } else if (const DosFault found = sources.directory->find(where.name, entry); found != DosFault::None) {
      if (found != DosFault::FileNotFound) fault = found;
    } else if (entry.directory) {
      // A directory: every file in it.
      sources.several = true;
      sources.echoPrefix = typed + "\\";
      std::vector<std::string> inner = where.dirs;
      inner.push_back(entry.dosName);
      sources.directory = machine_.openDirectory(where.drive, inner, fault);
      if (sources.directory) fault = sources.directory->list(entries);
      sources.files = matchingFiles(entries, "*.*");
    } else {
      sources.files.push_back(entry);
    }
    if (fault != DosFault::None) {
      report(fault, where.drive, message::Access::Reading, typed);
      return std::nullopt;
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
    if (reportFault(where, text, message::Access::Writing)) return std::nullopt;
    Destination target;
    target.drive = where.drive != 0 ? where.drive : driveOf(machine_, where, text);
    // A disk that takes no writes says so before anything is looked at.
    if (const Disk* disk = machine_.disk(where.drive); disk && disk->writeFault() != DosFault::None) {
      report(disk->writeFault(), target.drive, message::Access::Writing, text);
      return std::nullopt;
    }
    DosFault fault = DosFault::None;
    target.directory = machine_.openDirectory(where.drive, where.dirs, fault);
    if (!target.directory) {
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
    DosEntry entry;
    if (target.directory->find(where.name, entry) == DosFault::None && entry.directory) {
      std::vector<std::string> inner = where.dirs;
      inner.push_back(entry.dosName);
      target.directory = machine_.openDirectory(where.drive, inner, fault);
      if (!target.directory) {
        fail(message::kPathNotFound);
        return std::nullopt;
      }
    } else {
      target.fileName = where.name;
    }
    return target;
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
