#include "dos/program_start.h"

#include <algorithm>

#include "console/console.h"
#include "dos/dos_machine.h"
#include "dos/fault_messages.h"
#include "dos/interpreter_messages.h"
#include "dos/private_copy.h"
#include "dos/program_output.h"
#include "host/host_folder.h"
#include "host/program_runner.h"

namespace qv {

namespace {

// The names to try, in DOS's order of preference; none for an extension
// that names no program.
std::vector<std::string> candidateNames(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {name + ".COM", name + ".EXE", name + ".BAT"};
  std::string extension = name.substr(dot + 1);
  if (extension == "COM" || extension == "EXE" || extension == "BAT") return {name};
  return {};
}

// Prints the message for a fault met finding the program or its working
// directory: a critical error of the drive in its own words, anything else
// as a command that is not there.
void reportFault(DosMachine& machine, Console& console, DosFault fault, char drive) {
  const message::FaultText said =
      message::forFault(fault, drive != 0 ? drive : machine.currentDrive(), message::Access::Reading);
  message::printLine(console, said.critical ? std::string_view(said.text) : message::kBadCommand);
}

std::string_view spawnFailure(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return message::kAccessDenied;
    case ENOEXEC: return message::kExeError;
    case ENOMEM:
    case E2BIG: return message::kNoMemory;
    default: return message::kBadCommand;
  }
}

}  // namespace

std::optional<int> startProgram(DosMachine& machine, Console& console, std::string_view word,
                                const std::vector<std::string>& arguments) {
  if (word.find_first_of("*?") != std::string_view::npos) {
    message::printLine(console, message::kBadCommand);
    return std::nullopt;
  }
  const DosLocation where = machine.locate(word);
  if (!where.ok()) {
    reportFault(machine, console, where.fault, where.drive);
    return std::nullopt;
  }

  std::vector<DosEntry> entries;
  if (const DosFault fault = machine.readDirectory(where.drive, where.dirs, entries); fault != DosFault::None) {
    reportFault(machine, console, fault, where.drive);
    return std::nullopt;
  }
  std::optional<DosEntry> found;
  for (const std::string& candidate : where.name.empty() ? std::vector<std::string>{} : candidateNames(where.name)) {
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const DosEntry& e) { return !e.directory && e.dosName == candidate; });
    if (entry == entries.end()) continue;
    found = *entry;
    break;
  }
  if (!found) {
    message::printLine(console, message::kBadCommand);
    return std::nullopt;
  }

  // The program runs in the current directory of the current drive, where
  // it was found or not (as under DOS for "A:PROGRAM").
  const DosLocation current = machine.locate("");
  if (!current.ok()) {
    reportFault(machine, console, current.fault, current.drive);
    return std::nullopt;
  }

  // A host program needs host files: a program on a disk over a host
  // folder runs from there, in its working folder there. A directory of an
  // image that takes writes is copied into a private host folder for it to
  // run in (what it leaves there is written back when it ends); a program in
  // any other directory of an image cannot be started, and an image that
  // takes no writes is no place to work in.
  const bool inWorkingFolder = where.drive == current.drive && where.dirs == current.dirs;
  const std::optional<std::filesystem::path> programFolder = machine.hostPath(where.drive, where.dirs);
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> working = machine.openDirectory(current.drive, current.dirs, fault);
  if (!working) {
    message::printLine(console, message::kBadCommand);
    return std::nullopt;
  }
  PrivateCopy* privateCopy = nullptr;
  if (working->hostFolder() == kNoHandle) {
    Disk* disk = machine.disk(current.drive);
    if (!disk || disk->writeFault() != DosFault::None || (!programFolder && !inWorkingFolder)) {
      message::printLine(console, message::kAccessDenied);
      return std::nullopt;
    }
    // The copy the last program here ran in, brought in line; else a new one.
    std::unique_ptr<PrivateCopy>& kept = machine.lastPrivateCopy();
    if (kept && (!kept->isOf(*disk, current.dirs) || kept->refresh() != DosFault::None)) kept.reset();
    if (!kept) kept = PrivateCopy::make(*disk, current.dirs, machine.diskOpener(), fault);
    privateCopy = kept.get();
    if (!privateCopy) {
      // The image could not be read, in its own words; or the host has no
      // room for the copy: the program cannot be started there.
      const message::FaultText said = message::forFault(fault, current.drive, message::Access::Reading);
      message::printLine(console, said.critical ? std::string_view(said.text) : message::kAccessDenied);
      return std::nullopt;
    }
  } else if (!programFolder) {
    message::printLine(console, message::kAccessDenied);
    return std::nullopt;
  }

  // The program starts in the folder itself, reached without following a
  // link, so that what it writes there stays on the drive. A program found
  // in that folder is started by its name there, looked up in the folder
  // that was opened; one found elsewhere by its host path.
  const NativeHandle workingFolder = privateCopy ? privateCopy->folder() : working->hostFolder();
  const std::filesystem::path program =
      inWorkingFolder ? std::filesystem::path(".") / found->hostName : *programFolder / found->hostName;
  const bool mayRun = inWorkingFolder ? host::canExecute(workingFolder, found->hostName) : host::canExecute(program);
  if (!mayRun) {
    message::printLine(console, message::kAccessDenied);
    return std::nullopt;
  }
  ProgramOutput output(console);
  ProgramRun run = runHostProgram(program, found->hostName, arguments, workingFolder, [&](std::string_view bytes) {
    output.write(bytes);
    console.present();
  });
  output.finish();
  // What the program left in its private folder goes back to the image,
  // started or not.
  if (privateCopy) {
    if (const DosFault back = privateCopy->writeBack(); back != DosFault::None)
      message::printLine(console, message::forFault(back, current.drive, message::Access::Writing).text);
  }
  if (!run.started) {
    message::printLine(console, run.refusal.empty() ? spawnFailure(run.error) : run.refusal);
    return std::nullopt;
  }
  return run.exitCode;
}

}  // namespace qv
