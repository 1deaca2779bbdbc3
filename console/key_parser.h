// Turns the bytes a terminal sends for keys into the keys of a PC keyboard:
// one character for an ordinary key, "\0" plus the scan code for an extended
// key. The parser does no input itself; it is fed bytes and the time they
// arrived, so that a lone Escape can be told from the start of a sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct KeyEvent {
  // Swap: the disk-change key (F12); SelectDrive: the key that selects the
  // next removable drive (Shift+F12, or Ctrl+\ where a terminal sends
  // nothing for Shift+F12).
  enum class Kind { Key, Swap, SelectDrive };
  Kind kind = Kind::Key;
  std::string key;  // the PC key text, for Kind::Key

  bool operator==(const KeyEvent&) const = default;
};

class KeyParser {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;
  // How long an Escape waits for the rest of a sequence before it counts as
  // the Escape key. Terminals send a whole sequence in one write.
  static constexpr std::chrono::milliseconds kEscapeTimeout{25};

  void feed(std::string_view bytes, TimePoint now);
  // Settles an unfinished sequence whose time is up: a lone Escape becomes
  // the Escape key, Escape and '[' or 'O' the Alt key of that character,
  // anything longer one ignored extended key.
  void tick(TimePoint now);

  // The oldest key decoded so far.
  std::optional<KeyEvent> next();
  bool hasEvent() const { return !ready_.empty(); }
  // When tick() must run to settle what is pending; none when nothing is.
  std::optional<TimePoint> deadline() const;

 private:
  void process(std::uint8_t byte);
  void start(std::uint8_t byte);
  void escapeByte(std::uint8_t byte);
  void utf8Byte(std::uint8_t byte);
  void decodeCsi();
  void decodeSs3();
  void emit(std::string key) { ready_.push_back({KeyEvent::Kind::Key, std::move(key)}); }
  void emitCode(std::uint8_t code) { emit(std::string(1, static_cast<char>(code))); }
  void emitExtended(std::uint8_t scan);
  void emitUnknown() { emitExtended(0); }  // a key no question accepts
  void emitAlt(std::uint8_t byte);
  void emitEvent(KeyEvent::Kind kind) { ready_.push_back({kind, {}}); }

  std::string seq_;          // an unfinished Escape sequence or UTF-8 character
  bool discarding_ = false;  // inside an over-long sequence, dropping it to its end
  bool dropChar_ = false;    // the UTF-8 character under way came with Alt: no key of its own
  TimePoint lastByte_{};
  std::deque<KeyEvent> ready_;
};

}  // namespace qv
