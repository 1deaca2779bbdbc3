#include "dos/command_interpreter.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "dos/copy_command.h"
#include "dos/dos_machine.h"
#include "dos/dos_name.h"
#include "dos/fault_messages.h"
#include "dos/interpreter_messages.h"
#include "dos/program_start.h"

namespace qv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// "C:", "c:", "C:\" or "C:/" and nothing else.
bool isDriveSpec(const std::string& word) {
  if (word.size() > 3 || driveLetterOf(word) == 0) return false;
  return word.size() == 2 || word[2] == '\\' || word[2] == '/';
}

}  // namespace

CommandInterpreter::CommandInterpreter(DosMachine& machine, Console& console) : machine_(machine), console_(console) {}

void CommandInterpreter::switchDrive(char letter) {
  const char drive = dosUpper(letter);
  if (!machine_.hasDrive(drive)) return message::printLine(console_, message::kInvalidDrive);
  // A drive without its disk cannot become current here: nobody would be
  // asked to retry, so the switch is refused and the current drive kept.
  if (!machine_.isReady(drive))
    return message::printLine(console_, message::forFault(DosFault::NotReady, drive, message::Access::Reading).text);
  machine_.setCurrentDrive(drive);
}

void CommandInterpreter::execute(std::string_view line) {
  std::vector<std::string> words = splitWords(line);
  if (words.empty()) return;
  if (words.size() == 1 && isDriveSpec(words[0])) return switchDrive(words[0][0]);
  if (dosEqualsIgnoringCase(words[0], "COPY")) {
    return runCopyCommand(machine_, console_, std::vector<std::string>(words.begin() + 1, words.end()));
  }
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  std::optional<int> code = startProgram(machine_, console_, words[0], arguments);
  lastExitCode_ = code ? *code : kNotStarted;
}

void CommandInterpreter::run(std::string_view line) {
  int row = console_.screen().cursorRow();
  int col = console_.screen().cursorCol();
  console_.setCursorVisible(true);
  console_.present();
  execute(line);
  console_.setCursorVisible(false);
  console_.moveCursor(row, col);
  console_.present();
}

}  // namespace qv
