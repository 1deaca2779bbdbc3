#include "app/unattended.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/host_console.h"
#include "console/key_names.h"
#include "console/replay_console.h"
#include "console/shown_quote.h"
#include "dialogue/exits.h"
#include "dos/text_file.h"
#include "host/host_paths.h"
#include "host/text_output.h"

namespace qv {

namespace {
void say(const std::string& message) {
  const std::string line = "qv-install: " + message + "\n";
  host::writeText(2, line.data(), line.size());
}
}  // namespace

Unattended::Unattended(const Arguments& arguments) {
  if (arguments.recordFile) {
    mode_ = Mode::Record;
    file_ = *arguments.recordFile;
  } else if (arguments.replayFile) {
    mode_ = Mode::Replay;
    file_ = *arguments.replayFile;
  }
}

Unattended::~Unattended() {
  if (record_ != nullptr) std::fclose(record_);
}

std::string Unattended::located(const std::string& message, int line) const {
  return shown(file_) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

bool Unattended::readAnswers(std::vector<std::string>& problems) {
  if (mode_ != Mode::Replay) return true;
  AnswersReader reader;
  const host::UserFileRead read = readTextFile(host::hostPath(file_), reader.text());
  if (!read.read) {
    problems.push_back(shown(file_) + " cannot be read (" + read.why +
                       "): name the file that qv-install --record wrote");
    return false;
  }
  answers_ = reader.answers();
  for (const AnswersProblem& problem : answers_->problems) problems.push_back(located(problem.message, problem.line));
  return answers_->problems.empty();
}

std::unique_ptr<Console> Unattended::openConsole(std::string& error) {
  if (mode_ == Mode::Replay && !HostConsole::attached()) {
    auto console = std::make_unique<ReplayConsole>(stdout);
    replayConsole_ = console.get();
    return console;
  }
  std::unique_ptr<HostConsole> console = HostConsole::open(error);
  if (!console) return nullptr;
  host_ = console.get();
  return console;
}

bool Unattended::startRecording(std::string& error) {
  if (mode_ != Mode::Record) return true;
  // Binary: the same file on every platform (a replay reads either line end).
  std::string why;
  record_ = host::openUserFileToWrite(host::hostPath(file_), why);
  if (record_ == nullptr) {
    error = shown(file_) + " cannot be written (" + why + "): name a file in a folder you may write";
    return false;
  }
  return true;
}

void Unattended::writeRecord(std::string_view text) {
  if (recordError_ != 0) return;
  // Each piece reaches the file at once: a run cut short keeps its keys.
  if (std::fwrite(text.data(), 1, text.size(), record_) != text.size() || std::fflush(record_) != 0)
    recordError_ = errno != 0 ? errno : EIO;
}

void Unattended::connect(Console& console, DosMachine& machine) {
  MachineStatus* status = &machine;
  if (mode_ == Mode::Record) {
    recorder_ = std::make_unique<KeyRecorder>([this](std::string_view text) { writeRecord(text); });
    machineKeyRecorder_ = std::make_unique<MachineKeyRecorder>(machine, *recorder_);
    status = machineKeyRecorder_.get();
    console.setKeyObserver(recorder_.get());
  }
  if (mode_ == Mode::Replay) {
    replay_ = std::make_unique<KeyReplay>(std::move(*answers_), &machine);
    if (replayConsole_ != nullptr) {
      replay_->onQuestion([this](const ScreenModel&, int line) {
        replayConsole_->printScreen(line > 0 ? "screen, answered by line " + std::to_string(line)
                                             : std::string("screen, no answer left in the file"));
      });
    }
    console.setKeySource(replay_.get());
  }
  if (host_ != nullptr) host_->setMachineStatus(status);
}

int Unattended::finish(int status) {
  if (replay_ != nullptr) {
    if (const AnswerKey* unused = replay_->firstUnused()) {
      say(located("key " + keyName(unused->key) + " was never asked for: the installation ended before it",
                  unused->line));
      return kExitSetupError;
    }
  }
  if (record_ != nullptr) {
    if (std::fclose(record_) != 0 && recordError_ == 0) recordError_ = errno != 0 ? errno : EIO;
    record_ = nullptr;
    if (recordError_ != 0) {
      say(shown(file_) + " is incomplete, as the answers could not all be written (" + std::strerror(recordError_) +
          "): record again into a file that can take them");
      return kExitSetupError;
    }
  }
  return status;
}

int Unattended::mismatch(const ReplayMismatch& e) {
  say(located(e.what(), e.line));
  return kExitSetupError;
}

}  // namespace qv
