// The decoders the stub carries, entry by entry: LZMA streams with and
// without their end mark, dictionaries smaller than the entry, bzip2 streams
// of several blocks, and every damage the stub names, each with its
// message.
#include "tools/entry_data.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "host/host_handle.h"
#include "tests/tools/tools_fixture.h"
#include "tools/sfx_host.h"
#include "tools/zip_reader.h"

extern "C" {
#include <LzmaEnc.h>
}

namespace qv::test {
namespace {

void* allocate(void*, size_t size) { return std::malloc(size); }
void release(void*, void* address) { std::free(address); }
ISzAlloc kAllocator = {allocate, release};

// Text that compresses, but not to nothing: lines with numbers that repeat
// only far apart.
std::string sampleText(std::size_t size) {
  std::string text;
  for (unsigned long i = 0; text.size() < size; ++i) text += "line " + std::to_string(i * 7919 % 1000003) + "\n";
  text.resize(size);
  return text;
}

// ZIP's LZMA data, by the LZMA SDK's encoder: the version, the length of
// the properties, the properties and the stream.
std::string lzmaData(const std::string& text, unsigned dictionary, bool endMark, int lc = 3, int lp = 0) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.dictSize = dictionary;
  props.lc = lc;
  props.lp = lp;
  props.writeEndMark = endMark;
  std::string out(text.size() + text.size() / 2 + 4096, '\0');
  SizeT outLength = out.size() - 9;
  Byte header[LZMA_PROPS_SIZE];
  SizeT headerLength = sizeof header;
  EXPECT_EQ(LzmaEncode(reinterpret_cast<Byte*>(&out[9]), &outLength, reinterpret_cast<const Byte*>(text.data()),
                       text.size(), &props, header, &headerLength, endMark, nullptr, &kAllocator, &kAllocator),
            SZ_OK);
  out.resize(9 + outLength);
  out[0] = 9, out[1] = 20, out[2] = 5, out[3] = 0;
  std::memcpy(&out[4], header, 5);
  return out;
}

std::string bzip2Data(const std::string& text) {
  std::string out(text.size() + text.size() / 100 + 600, '\0');
  unsigned length = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(&out[0], &length, const_cast<char*>(text.data()),
                                     static_cast<unsigned>(text.size()), 9, 0, 0),
            BZ_OK);
  out.resize(length);
  return out;
}

struct Expanded {
  bool ok = false;
  std::string data;
  std::string message;
};

bool collect(void* context, const unsigned char* data, unsigned long length, tools::Failure&) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), length);
  return true;
}

// Expands `packed` as the data of an entry of `method` that records `text`
// (its size and CRC; `size` instead where given).
Expanded expand(const TempFolder& t, unsigned method, const std::string& packed, const std::string& text,
                std::uint64_t size = ~0ull) {
  writeText(t / "DATA", "ahead" + packed);
  tools::ZipEntry e;
  e.name = "ENTRY.DAT";
  e.nameLength = 9;
  e.method = method;
  e.compressedSize = packed.size();
  e.size = size == ~0ull ? text.size() : size;
  e.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
  HostHandle file(tools::openForReading((t / "DATA").c_str()));
  Expanded r;
  tools::Failure failure;
  r.ok = tools::expandEntryData(file.get(), 5, e, collect, &r.data, failure);
  r.message = failure.message;
  return r;
}

constexpr unsigned kBzip2 = 12;
constexpr unsigned kLzma = 14;

struct RoundTrip {
  const char* what;
  unsigned method;
  std::size_t size;
  unsigned dictionary;  // LZMA's
  bool endMark;
  int lc, lp;
};
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class EntryDataRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Several of the stub's 256 KiB blocks, in and out, and a dictionary that
// starts over many times.
TEST_P(EntryDataRoundTrip, ExpandsToTheSameBytes) {
  const RoundTrip& c = GetParam();
  TempFolder t;
  std::string text = sampleText(c.size);
  std::string packed = c.method == kLzma ? lzmaData(text, c.dictionary, c.endMark, c.lc, c.lp) : bzip2Data(text);
  Expanded r = expand(t, c.method, packed, text);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.data.size(), text.size());
  EXPECT_TRUE(r.data == text);
}

INSTANTIATE_TEST_SUITE_P(Streams, EntryDataRoundTrip,
                         ::testing::Values(RoundTrip{"lzma_with_end_mark", kLzma, 3 << 20, 1 << 16, true, 3, 0},
                                           RoundTrip{"lzma_without_end_mark", kLzma, 3 << 20, 1 << 16, false, 3, 0},
                                           RoundTrip{"lzma_dictionary_larger_than_the_entry", kLzma, 100000, 1 << 24,
                                                     false, 3, 0},
                                           RoundTrip{"lzma_lc_lp_4", kLzma, 600000, 1 << 20, true, 2, 2},
                                           RoundTrip{"lzma_empty", kLzma, 0, 1 << 16, true, 3, 0},
                                           RoundTrip{"lzma_empty_without_end_mark", kLzma, 0, 1 << 16, false, 3, 0},
                                           RoundTrip{"bzip2_several_blocks", kBzip2, 3 << 20, 0, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

struct DamageCase {
  const char* what;
  unsigned method;
  bool endMark;
  // Changes the packed data or the size the directory records.
  void (*damage)(std::string& packed, std::uint64_t& size);
  const char* message;  // after "ENTRY.DAT: damaged in the archive: "; "" for any
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class EntryDataDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(EntryDataDamage, IsNamedWithItsCause) {
  const DamageCase& c = GetParam();
  TempFolder t;
  std::string text = sampleText(700000);
  std::string packed = c.method == kLzma ? lzmaData(text, 1 << 16, c.endMark) : bzip2Data(text);
  std::uint64_t size = text.size();
  c.damage(packed, size);
  Expanded r = expand(t, c.method, packed, text, size);
  EXPECT_FALSE(r.ok);
  const std::string head = "ENTRY.DAT: damaged in the archive: ";
  EXPECT_EQ(r.message.rfind(head, 0), 0u) << r.message;
  if (*c.message) {
    EXPECT_EQ(r.message, head + c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryDataDamage,
    ::testing::Values(
        DamageCase{"lzma_header_cut", kLzma, true, [](std::string& p, std::uint64_t&) { p.resize(8); },
                   "its LZMA header is corrupt"},
        DamageCase{"lzma_properties_of_6_bytes", kLzma, true, [](std::string& p, std::uint64_t&) { p[2] = 6; },
                   "its LZMA header is corrupt"},
        DamageCase{"lzma_properties_out_of_range", kLzma, true,
                   [](std::string& p, std::uint64_t&) { p[4] = static_cast<char>(225); }, "its LZMA header is corrupt"},
        DamageCase{"lzma_lc_lp_above_4", kLzma, true, [](std::string& p, std::uint64_t&) { p[4] = 1 * 9 + 4; },
                   "its LZMA header is corrupt"},
        DamageCase{"lzma_stream_not_starting_with_0", kLzma, true, [](std::string& p, std::uint64_t&) { p[9] = 1; },
                   "its LZMA data is corrupt"},
        DamageCase{"lzma_dictionary_above_1_gib", kLzma, true,
                   [](std::string& p, std::uint64_t& size) {
                     p[5] = p[6] = p[7] = p[8] = '\xff';
                     size = 3ull << 30;
                   },
                   "its LZMA data needs a dictionary of more than 1 GiB"},
        DamageCase{"lzma_data_changed", kLzma, true, [](std::string& p, std::uint64_t&) { p[p.size() / 2] ^= 0x10; },
                   ""},
        DamageCase{"lzma_cut_short", kLzma, true, [](std::string& p, std::uint64_t&) { p.resize(p.size() / 2); },
                   "its data is cut short"},
        DamageCase{"lzma_without_end_mark_shorter_than_recorded", kLzma, false,
                   [](std::string&, std::uint64_t& size) { size += 1; }, "its data is cut short"},
        DamageCase{"lzma_longer_than_recorded", kLzma, true, [](std::string&, std::uint64_t& size) { size -= 1; },
                   "it holds more data than its directory says"},
        DamageCase{"bzip2_data_changed", kBzip2, false, [](std::string& p, std::uint64_t&) { p[p.size() / 2] ^= 0x10; },
                   ""},
        DamageCase{"bzip2_cut_short", kBzip2, false, [](std::string& p, std::uint64_t&) { p.resize(p.size() / 2); },
                   "its data is cut short"},
        DamageCase{"bzip2_longer_than_recorded", kBzip2, false, [](std::string&, std::uint64_t& size) { size -= 1; },
                   "it holds more data than its directory says"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qv::test
