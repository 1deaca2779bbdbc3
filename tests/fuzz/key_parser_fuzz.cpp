// The key decoder on bytes as a terminal might send them, with a clock. The
// input is a series of chunks, each [gap][length][bytes]: the clock moves on
// by `gap` milliseconds, the console's timer runs (tick), then the chunk
// arrives as one read and the keys decoded so far are taken. Every key must
// be a PC key (one character, or "\0" and a scan code), and once the Escape
// timeout has passed after the last byte nothing may be left pending.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "console/key_parser.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void takeKeys(qv::KeyParser& parser) {
  while (std::optional<qv::KeyEvent> event = parser.next()) {
    if (event->kind != qv::KeyEvent::Kind::Key) {
      FUZZ_CHECK(event->key.empty(), "a swap or select event carries a key");
      continue;
    }
    const std::string& key = event->key;
    FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0'), "not a PC key: %zu bytes", key.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::KeyParser parser;
  qv::KeyParser::TimePoint now{};
  std::size_t at = 0;
  while (at + 2 <= size) {
    now += std::chrono::milliseconds(data[at]);
    std::size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    parser.tick(now);
    if (std::optional<qv::KeyParser::TimePoint> due = parser.deadline()) {
      FUZZ_CHECK(*due > now, "a deadline that has passed survived tick()");
    }
    parser.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
    at += length;
    takeKeys(parser);
  }
  now += qv::KeyParser::kEscapeTimeout;
  parser.tick(now);
  FUZZ_CHECK(!parser.deadline(), "bytes are still pending after the timeout");
  takeKeys(parser);
  FUZZ_CHECK(!parser.hasEvent(), "an event is left after all were taken");
  return 0;
}
