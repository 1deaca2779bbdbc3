// Unattended runs. `--record FILE` keeps every key the user presses, with
// the screen it answered, in an answers file; `--replay FILE` runs the same
// installation from one: on the terminal, drawing as usual, or with no
// terminal at all, printing each screen as text where it waits for a key.
// Without either option the run is the interactive one, and this only opens
// the host's console and hands it the machine's swap key.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "console/console.h"
#include "console/key_recorder.h"
#include "console/key_replay.h"
#include "dos/dos_machine.h"

namespace qv {

class HostConsole;
class ReplayConsole;

class Unattended {
 public:
  // From the run's --record or --replay option; neither: interactive.
  explicit Unattended(const Arguments& arguments);
  ~Unattended();
  Unattended(const Unattended&) = delete;
  Unattended& operator=(const Unattended&) = delete;

  // Nothing is drawn yet. Each returns false with what is wrong (for
  // standard error, one message a line); the run then ends with status 2.
  // A replay reads its answers first: every bad line is named.
  bool readAnswers(std::vector<std::string>& problems);
  // The terminal's console, or for a replay without a terminal one that
  // prints its screens to standard output.
  std::unique_ptr<Console> openConsole(std::string& error);
  // A recording creates its file once the console is there.
  bool startRecording(std::string& error);

  // Joins the console to the machine: the swap key, and the recorder's or
  // the replay's hold on the keys.
  void connect(Console& console, DosMachine& machine);

  // The exit status of a run that ended with `status`: 2, with a message on
  // standard error, when a replay ended before its answers did or a
  // recording could not be written; `status` otherwise.
  int finish(int status);
  // The exit status (2) of a replay whose answers did not fit the run, once
  // the message is on standard error.
  int mismatch(const ReplayMismatch& e);

 private:
  enum class Mode { Interactive, Record, Replay };
  void writeRecord(std::string_view text);
  // "FILE:LINE: message", or "FILE: message" for line 0.
  std::string located(const std::string& message, int line = 0) const;

  Mode mode_ = Mode::Interactive;
  std::string file_;
  std::optional<Answers> answers_;
  HostConsole* host_ = nullptr;
  ReplayConsole* replayConsole_ = nullptr;
  std::FILE* record_ = nullptr;
  int recordError_ = 0;
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<MachineKeyRecorder> machineKeyRecorder_;
  std::unique_ptr<KeyReplay> replay_;
};

}  // namespace qv
