#include "console/terminal_console.h"

#include <chrono>
#include <cstdlib>

#include "console/terminal_port.h"

namespace qv {

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
  if (!terminal_port::attached()) {
    error =
        "standard input or output is not a terminal: start qv-install in a terminal window (or replay an answers file "
        "with --replay)";
    return nullptr;
  }
  const bool utf8 = terminal_port::utf8Locale();
  TerminalCodes codes;
  if (!TerminalCodes::load(std::getenv("TERM"), codes, error)) return nullptr;
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(codes, utf8));
  if (!console->guard_.saveMode()) {
    error = "the terminal's settings cannot be read: start qv-install in a terminal window";
    return nullptr;
  }
  return console;
}

TerminalConsole::~TerminalConsole() { stop(); }

void TerminalConsole::setMachineStatus(MachineStatus* status) {
  machineStatus_ = status;
  repaint_ = true;
}

void TerminalConsole::onTextMode() {
  // The alternate screen is the text mode: entering it is what takes the
  // terminal over.
  if (!started_) startScreen();
  repaint_ = true;
  present();
}

void TerminalConsole::startScreen() {
  if (!guard_.enterRawMode()) throw std::runtime_error("cannot set the terminal's input mode");
  // What the signal path writes: cancel a half-written sequence, then what
  // the end of the run writes.
  std::string restore = "\x18";
  painter_.end(restore);
  std::string error;
  if (!guard_.install(restore, error)) throw std::runtime_error(error);
  int columns = codes_.ownColumns;
  int lines = codes_.ownLines;
  terminal_port::windowSize(columns, lines);
  painter_.setWindow(columns, lines);
  std::string out;
  painter_.begin(out);
  terminal_port::write(out);
  started_ = true;
}

void TerminalConsole::stop() {
  if (started_) {
    std::string out;
    painter_.end(out);
    terminal_port::write(out);
    started_ = false;
  }
  guard_.uninstall();
}

void TerminalConsole::handBack() {
  Console::handBack();
  stop();
}

void TerminalConsole::takeWindowChange() {
  if (!guard_.takeResize()) return;
  // What was typed before the change is judged by the window it was typed in.
  readInput();
  int columns = 0;
  int lines = 0;
  if (!terminal_port::windowSize(columns, lines)) return;
  painter_.setWindow(columns, lines);
  repaint_ = true;
}

void TerminalConsole::present() {
  if (!started_) return;
  takeWindowChange();
  const std::string status = machineStatus_ != nullptr ? machineStatus_->statusLine() : std::string();
  if (!repaint_ && screen().version() == shownVersion_ && status == shownStatus_) return;
  std::string out;
  if (painter_.fits())
    painter_.paint(screen(), status, out);
  else if (repaint_)
    painter_.paintSizeNotice(out);
  terminal_port::write(out);
  shownVersion_ = screen().version();
  shownStatus_ = status;
  repaint_ = false;
}

void TerminalConsole::dropKeysWhileTooSmall() {
  // The user cannot see what a key would answer.
  if (painter_.fits()) return;
  while (parser_.next()) {
  }
}

void TerminalConsole::readInput() {
  // Bounded: a flood of input must not keep the installer from its work.
  std::string bytes;
  for (int round = 0; round < 16 && !inputLost_; ++round) {
    const terminal_port::Input got = terminal_port::readWaiting(bytes, 512);
    if (got == terminal_port::Input::Lost) inputLost_ = true;
    if (got != terminal_port::Input::Read) break;
  }
  if (!bytes.empty()) parser_.feed(bytes, KeyParser::Clock::now());
  parser_.tick(KeyParser::Clock::now());
  dropKeysWhileTooSmall();
}

std::string TerminalConsole::nextKey() {
  takeWindowChange();
  readInput();
  while (std::optional<KeyEvent> event = parser_.next()) {
    if (event->kind == KeyEvent::Kind::Key) return event->key;
    // The disk keys belong to the machine, not to the installer.
    if (machineStatus_ == nullptr) continue;
    if (event->kind == KeyEvent::Kind::Swap)
      machineStatus_->swapDisk();
    else
      machineStatus_->selectNextDrive();
    present();
  }
  return {};
}

void TerminalConsole::sleepUntilInput() {
  if (parser_.hasEvent()) return;
  if (inputLost_) throw TerminalLost();
  int timeout = -1;  // no Escape pending: sleep until a key or a signal
  if (const std::optional<KeyParser::TimePoint> deadline = parser_.deadline()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - KeyParser::Clock::now());
    timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  if (terminal_port::waitForInput(timeout, guard_.wakeFd())) present();  // a window change
}

}  // namespace qv
