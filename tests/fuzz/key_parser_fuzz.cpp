// The key decoder on bytes as a terminal might send them, with a clock. The
// input is a series of chunks, each [gap][length][bytes]: the clock moves on
// by `gap` milliseconds, the console's timer runs (tick), then the chunk
// arrives as one read and the keys decoded so far are taken. Every key must
// be a PC key (one character, or "\0" and a scan code), and once the Escape
// timeout has passed after the last byte nothing may be left pending.
//
// The same bytes arriving at one moment give the same keys whole, cut in
// two at every point, or a byte at a time. And the input's bytes, taken as
// a choice among the sequences terminals send for known keys, must decode
// to exactly those keys, however they are cut: a decoder that returns
// nothing fails here.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_parser.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Keys = std::vector<qv::KeyEvent>;

std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

void takeKeys(qv::KeyParser& parser, Keys* keys = nullptr) {
  while (std::optional<qv::KeyEvent> event = parser.next()) {
    if (event->kind != qv::KeyEvent::Kind::Key) {
      FUZZ_CHECK(event->key.empty(), "a swap or select event carries a key");
    } else {
      const std::string& key = event->key;
      FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0'), "not a PC key: %zu bytes", key.size());
    }
    if (keys) keys->push_back(std::move(*event));
  }
}

// The keys of `bytes` arriving at one moment in pieces cut at `cuts`, all
// pending ones settled after the timeout.
Keys decoded(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  qv::KeyParser parser;
  const qv::KeyParser::TimePoint now{};
  Keys keys;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    parser.feed(bytes.substr(at, cut - at), now);
    takeKeys(parser, &keys);
    at = cut;
  }
  parser.feed(bytes.substr(at), now);
  takeKeys(parser, &keys);
  parser.tick(now + qv::KeyParser::kEscapeTimeout);
  takeKeys(parser, &keys);
  return keys;
}

// Sequences that terminals send for keys, with the keys they are.
struct Known {
  std::string_view bytes;
  qv::KeyEvent key;
};

qv::KeyEvent key(std::string text) { return {qv::KeyEvent::Kind::Key, std::move(text)}; }

const std::vector<Known>& knownKeys() {
  static const std::vector<Known> known = [] {
    std::vector<Known> k = {
        {"\r", key("\r")},
        {"\n", key("\r")},
        {"\x7f", key("\b")},
        {"\b", key("\b")},
        {std::string_view("\0", 1), key(" ")},
        {"\t", key("\t")},
        {"\x03", key("\x03")},
        {"\x1c", {qv::KeyEvent::Kind::SelectDrive, {}}},
        {"\x1b[A", key(ext(72))},
        {"\x1b[B", key(ext(80))},
        {"\x1b[C", key(ext(77))},
        {"\x1b[D", key(ext(75))},
        {"\x1bOA", key(ext(72))},
        {"\x1bOP", key(ext(59))},
        {"\x1bOS", key(ext(62))},
        {"\x1b[15~", key(ext(63))},
        {"\x1b[21~", key(ext(68))},
        {"\x1b[23~", key(ext(133))},
        {"\x1b[24~", {qv::KeyEvent::Kind::Swap, {}}},
        {"\x1b[H", key(ext(71))},
        {"\x1b[F", key(ext(79))},
        {"\x1b[1~", key(ext(71))},
        {"\x1b[4~", key(ext(79))},
        {"\x1b[2~", key(ext(82))},
        {"\x1b[3~", key(ext(83))},
        {"\x1b[5~", key(ext(73))},
        {"\x1b[6~", key(ext(81))},
        {"\x1b[Z", key(ext(15))},
        {"\x1b[[A", key(ext(59))},
        {"\x1b"
         "a",
         key(ext(30))},
        {"\x1bY", key(ext(21))},
        {"\x1b"
         "1",
         key(ext(120))},
        {"\x1b"
         "0",
         key(ext(129))},
        {"\xc3\xa9", key("\x82")},
        {"\xc3\xbc", key("\x81")},
        {"\xe2\x95\x94", key("\xc9")},
    };
    // Every printable ASCII character stands for itself.
    static char printable[95];
    for (int c = ' '; c <= '~'; ++c) {
      printable[c - ' '] = static_cast<char>(c);
      k.push_back({std::string_view(&printable[c - ' '], 1), key(std::string(1, static_cast<char>(c)))});
    }
    return k;
  }();
  return known;
}

std::string describe(const Keys& keys) {
  std::string text;
  for (const qv::KeyEvent& k : keys) {
    if (k.kind != qv::KeyEvent::Kind::Key) {
      text += k.kind == qv::KeyEvent::Kind::Swap ? "<swap>" : "<select>";
      continue;
    }
    for (unsigned char c : k.key) text += "\\" + std::to_string(c);
    text += " ";
  }
  return text;
}

// The bytes checked cut in two at every point, whose cost grows with their
// square, and a byte at a time.
constexpr std::size_t kCutBytes = 64;
constexpr std::size_t kByteAtATime = 1024;

// A byte at a time, and its first bytes cut in two at every point: the
// keys of `bytes` whole.
void checkCuts(std::string_view bytes, const Keys& whole) {
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < bytes.size(); ++i) every.push_back(i);
  FUZZ_CHECK(decoded(bytes, every) == whole, "a byte at a time the keys differ");
  const std::string_view head = bytes.substr(0, kCutBytes);
  const Keys headKeys = head.size() == bytes.size() ? whole : decoded(head, {});
  for (std::size_t cut = 1; cut < head.size(); ++cut)
    FUZZ_CHECK(decoded(head, {cut}) == headKeys, "cut at byte %zu the keys differ: %s", cut,
               describe(decoded(head, {cut})).c_str());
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

  const std::string_view bytes(reinterpret_cast<const char*>(data), std::min(size, kByteAtATime));
  checkCuts(bytes, decoded(bytes, {}));

  // The input as known keys.
  const std::vector<Known>& known = knownKeys();
  std::string sent;
  Keys expected;
  for (std::size_t i = 0; i < size && i < 32; ++i) {
    const Known& k = known[data[i] % known.size()];
    sent.append(k.bytes);
    expected.push_back(k.key);
  }
  const Keys keys = decoded(sent, {});
  FUZZ_CHECK(keys == expected, "known keys decode otherwise:\n%s\nas\n%s", describe(expected).c_str(),
             describe(keys).c_str());
  checkCuts(sent, expected);
  return 0;
}
