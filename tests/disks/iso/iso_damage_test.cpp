// Damaged CD images: a sound image of our writer with bytes patched or cut
// off, each read as a disk with read errors where it is broken and as a
// sound disk elsewhere; never a read outside the image, never bytes of a
// file that cannot be read whole, never a buffer the image could not fill.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "disks/iso/iso_fields.h"
#include "disks/iso/iso_image_writer.h"
#include "disks/iso/iso_volume.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/failing_source.h"

namespace qv::iso {
namespace {

using test::Bytes;
using test::FailingSource;

constexpr std::size_t kBlock = 2048;
constexpr std::size_t kPvd = 16 * kBlock;

constexpr int kManyFiles = 60;  // empty files in MANY: its records fill more than a block

// Folders MANY, SUB and SUB\DEEP; A.TXT (three blocks), B.TXT, SUB\C.TXT
// and SUB\DEEP\D.TXT.
Bytes baseImage() {
  ImageSpec spec;
  spec.volumeId = "DAMAGE";
  spec.folders = {{"SUB", "DEEP"}};
  for (int i = 0; i < kManyFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    spec.files.push_back(imageFileOf({"MANY"}, name, {}));
  }
  spec.files.push_back(imageFileOf({}, "A.TXT", test::patterned(5000, 1)));
  spec.files.push_back(imageFileOf({}, "B.TXT", test::patterned(600, 2)));
  spec.files.push_back(imageFileOf({"SUB"}, "C.TXT", test::patterned(100, 3)));
  spec.files.push_back(imageFileOf({"SUB", "DEEP"}, "D.TXT", test::patterned(10, 4)));
  BuiltImage built = buildImage(spec);
  EXPECT_EQ(built.plan.error, BuildError::none);
  return built.bytes;
}

// Where the directory record of `identifier` starts (the first record of
// that name on the image).
std::size_t recordOf(const Bytes& image, const std::string& identifier) {
  std::string key(1, static_cast<char>(identifier.size()));
  key += identifier;
  const auto at = std::search(image.begin(), image.end(), key.begin(), key.end());
  EXPECT_NE(at, image.end()) << identifier;
  return static_cast<std::size_t>(at - image.begin()) - rec::nameLength;
}

std::size_t pathTableL(const Bytes& image) { return le32(image, kPvd + pvd::pathTableL) * kBlock; }

// The record of `identifier` in the little-endian path table.
std::size_t pathRecordOf(const Bytes& image, const std::string& identifier) {
  std::size_t at = pathTableL(image);
  for (;;) {
    const std::size_t length = image[at];
    if (length == identifier.size() && std::memcmp(&image[at + 8], identifier.data(), length) == 0) return at;
    EXPECT_NE(length, 0u) << identifier << " is not in the path table";
    if (length == 0) return at;
    at += 8 + length + (length & 1);
  }
}

void setBoth32(Bytes& b, std::size_t at, std::uint32_t v) { putBoth32(b, at, v); }
std::uint32_t rootBlock(const Bytes& image) { return le32(image, kPvd + pvd::rootRecord + rec::extent); }
std::uint32_t blockOf(const Bytes& image, const std::string& identifier) {
  return le32(image, recordOf(image, identifier) + rec::extent);
}

struct Expect {
  std::vector<std::string> dir;
  std::string name;
  Status status;
};

struct DamageCase {
  const char* what;
  std::function<void(Bytes&)> patch;
  Status open = Status::ok;
  std::vector<Expect> reads;  // readFile of these
  Status listSub = Status::ok;
  Status listDeep = Status::ok;
  Status listMany = Status::ok;
};

DamageCase opening(const char* what, std::function<void(Bytes&)> patch, Status open) {
  return {what, std::move(patch), open, {}, Status::ok, Status::ok, Status::ok};
}

const std::vector<std::string> kRootDir, kSub{"SUB"}, kDeep{"SUB", "DEEP"}, kMany{"MANY"};

std::string manyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%02d.TXT", i);
  return name;
}

// The record of MANY that ends its first block.
std::size_t lastRecordOfFirstBlock(const Bytes& image) {
  const std::size_t first = recordOf(image, manyName(0) + ";1") / kBlock;
  std::size_t last = 0;
  for (int i = 0; i < kManyFiles; ++i) {
    const std::size_t at = recordOf(image, manyName(i) + ";1");
    if (at / kBlock == first) last = std::max(last, at);
  }
  return last;
}

std::vector<DamageCase> damageCases() {
  const Expect aBroken{kRootDir, "A.TXT", Status::damaged};
  const Expect aGood{kRootDir, "A.TXT", Status::ok};
  const Expect bGood{kRootDir, "B.TXT", Status::ok};
  const Expect bBroken{kRootDir, "B.TXT", Status::damaged};
  const Expect cGood{kSub, "C.TXT", Status::ok};
  const Expect cBroken{kSub, "C.TXT", Status::damaged};
  const Expect dGood{kDeep, "D.TXT", Status::ok};
  const auto cutAfter = [](const std::string& identifier, std::size_t extra) {
    return [=](Bytes& b) { b.resize(blockOf(b, identifier) * kBlock + extra); };
  };
  return {
      {"sound", [](Bytes&) {}, Status::ok, {aGood, bGood, cGood, dGood}},
      // Cut short.
      {"truncated in a file", cutAfter("A.TXT;1", 4000), Status::ok, {aBroken, bBroken, cBroken}},
      {"truncated in the last block a file needs", cutAfter("A.TXT;1", 4999), Status::ok, {aBroken, bBroken}},
      {"truncated just after a file", cutAfter("A.TXT;1", 5000), Status::ok, {aGood, bBroken, cBroken}},
      {"truncated in a folder", cutAfter("SUB", 40), Status::ok, {aBroken}, Status::damaged, Status::damaged},
      opening(
          "truncated in the root directory", [](Bytes& b) { b.resize(rootBlock(b) * kBlock + 10); }, Status::damaged),
      opening(
          "truncated in the path table", [](Bytes& b) { b.resize(pathTableL(b) + 8); }, Status::damaged),
      opening(
          "truncated in the volume descriptor", [](Bytes& b) { b.resize(kPvd + 1000); }, Status::notIso),
      opening(
          "three bytes", [](Bytes& b) { b.resize(3); }, Status::notIso),
      opening(
          "empty", [](Bytes& b) { b.clear(); }, Status::notIso),
      opening(
          "zero-filled", [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }, Status::notIso),
      // Directory records.
      {"record that runs past its sector",
       [](Bytes& b) {
         const std::size_t at = lastRecordOfFirstBlock(b);
         b[at] = static_cast<std::uint8_t>(kBlock - at % kBlock + 1);
       },
       Status::ok,
       {aGood, cGood},
       Status::ok,
       Status::ok,
       Status::damaged},
      opening(
          "record in the root shorter than its name",
          [](Bytes& b) { b[recordOf(b, "A.TXT;1") + rec::nameLength] = 200; }, Status::damaged),
      {"record shorter than its name",
       [](Bytes& b) { b[recordOf(b, "C.TXT;1") + rec::nameLength] = 200; },
       Status::ok,
       {aGood},
       Status::damaged,
       Status::damaged},
      {"record of no name",
       [](Bytes& b) { b[recordOf(b, "C.TXT;1") + rec::nameLength] = 0; },
       Status::ok,
       {aGood},
       Status::damaged,
       Status::damaged},
      {"file of many extents that never ends",
       [](Bytes& b) { b[recordOf(b, "D.TXT;1") + rec::flags] |= flag::multiExtent; },
       Status::ok,
       {aGood, cGood},
       Status::ok,
       Status::damaged},
      {"file of many extents larger than the volume",
       [](Bytes& b) {
         // A.TXT and its second part (B.TXT renamed) each the whole image:
         // no file of a volume holds more than the volume.
         const auto whole = static_cast<std::uint32_t>(b.size());
         for (const char* name : {"A.TXT;1", "B.TXT;1"}) {
           const std::size_t at = recordOf(b, name);
           setBoth32(b, at + rec::extent, 0);
           setBoth32(b, at + rec::dataLength, whole);
         }
         b[recordOf(b, "A.TXT;1") + rec::flags] |= flag::multiExtent;
         b[recordOf(b, "B.TXT;1") + rec::name] = 'A';
       },
       Status::ok,
       {aBroken, cGood}},
      // Extents outside the image.
      {"file extent past the image",
       [](Bytes& b) { setBoth32(b, recordOf(b, "A.TXT;1") + rec::extent, 0x00FFFFFF); },
       Status::ok,
       {aBroken, bGood, cGood}},
      {"file size past the image",
       [](Bytes& b) { setBoth32(b, recordOf(b, "A.TXT;1") + rec::dataLength, 0xFFFFFFFF); },
       Status::ok,
       {aBroken, bGood}},
      {"file past the end of the volume, inside the image",
       [](Bytes& b) {
         b.resize(b.size() + 4 * kBlock);
         setBoth32(b, recordOf(b, "B.TXT;1") + rec::extent, static_cast<std::uint32_t>(b.size() / kBlock - 2));
       },
       Status::ok,
       {aGood, bBroken}},
      {"file recorded in interleaved units",
       [](Bytes& b) { b[recordOf(b, "A.TXT;1") + rec::unitSize] = 1; },
       Status::ok,
       {aBroken, bGood}},
      opening(
          "folder extent past the image",
          [](Bytes& b) {
            setBoth32(b, recordOf(b, "SUB") + rec::extent, 0x00FFFFFF);
            putLe32(b, pathRecordOf(b, "SUB") + 2, 0x00FFFFFF);
          },
          Status::damaged),
      {"folder size past the image",
       [](Bytes& b) { setBoth32(b, recordOf(b, "SUB") + rec::dataLength, 0xFFFFFFFF); },
       Status::ok,
       {aGood, cBroken},
       Status::damaged,
       Status::damaged},
      // Loops.
      {"folder whose extent is the root's",
       [](Bytes& b) { setBoth32(b, recordOf(b, "SUB") + rec::extent, rootBlock(b)); },
       Status::ok,
       {aGood, bGood, cBroken},
       Status::damaged,
       Status::damaged},
      {"folder whose extent is its parent's",
       [](Bytes& b) { setBoth32(b, recordOf(b, "DEEP") + rec::extent, blockOf(b, "SUB")); },
       Status::ok,
       {aGood, cGood, {kDeep, "D.TXT", Status::damaged}},
       Status::ok,
       Status::damaged},
      opening(
          "loop that the path table agrees with",
          [](Bytes& b) {
            const std::uint32_t sub = blockOf(b, "SUB");
            setBoth32(b, recordOf(b, "DEEP") + rec::extent, sub);
            putLe32(b, pathRecordOf(b, "DEEP") + 2, sub);
          },
          Status::damaged),
      // Path tables that lie.
      opening(
          "path table past the image", [](Bytes& b) { putLe32(b, kPvd + pvd::pathTableL, 0x00FFFFFF); },
          Status::damaged),
      opening(
          "path table larger than the image", [](Bytes& b) { setBoth32(b, kPvd + pvd::pathTableBytes, 0x7FFFFFFF); },
          Status::damaged),
      opening(
          "path table of no size", [](Bytes& b) { setBoth32(b, kPvd + pvd::pathTableBytes, 0); }, Status::damaged),
      opening(
          "path table whose root is elsewhere", [](Bytes& b) { putLe32(b, pathTableL(b) + 2, blockOf(b, "SUB")); },
          Status::damaged),
      opening(
          "path table with a parent after its child", [](Bytes& b) { b[pathRecordOf(b, "SUB") + 6] = 9; },
          Status::damaged),
      opening(
          "path table with a parent of number 0", [](Bytes& b) { b[pathRecordOf(b, "SUB") + 6] = 0; }, Status::damaged),
      opening(
          "path table with a record cut short", [](Bytes& b) { b[pathRecordOf(b, "DEEP")] = 100; }, Status::damaged),
      {"path table that puts a folder elsewhere",
       [](Bytes& b) { putLe32(b, pathRecordOf(b, "SUB") + 2, blockOf(b, "A.TXT;1")); },
       Status::ok,
       {aGood, bGood, cBroken},
       Status::damaged,
       Status::damaged},
      {"path table without a folder",
       [](Bytes& b) {
         setBoth32(b, kPvd + pvd::pathTableBytes, static_cast<std::uint32_t>(pathRecordOf(b, "DEEP") - pathTableL(b)));
       },
       Status::ok,
       {aGood, cGood, {kDeep, "D.TXT", Status::damaged}},
       Status::ok,
       Status::damaged},
      {"path table that names a folder by another name",
       [](Bytes& b) { b[pathRecordOf(b, "DEEP") + 8] = 'K'; },
       Status::ok,
       {cGood},
       Status::ok,
       Status::damaged},
      // Volume descriptors.
      opening(
          "no primary volume descriptor", [](Bytes& b) { b[kPvd] = 2; }, Status::damaged),
      opening(
          "second descriptor without the standard identifier",
          [](Bytes& b) {
            // A boot record first, then a broken descriptor in the primary one's place.
            std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(kPvd), kBlock,
                        b.begin() + static_cast<std::ptrdiff_t>(kPvd + kBlock));
            b[kPvd] = 0;
            b[kPvd + kBlock + 1] = 'X';
          },
          Status::damaged),
      opening(
          "block size of 3000", [](Bytes& b) { putBoth16(b, kPvd + pvd::blockSize, 3000); }, Status::damaged),
      opening(
          "volume of no blocks", [](Bytes& b) { setBoth32(b, kPvd + pvd::volumeBlocks, 0); }, Status::damaged),
      opening(
          "root that is a file", [](Bytes& b) { b[kPvd + pvd::rootRecord + rec::flags] = 0; }, Status::damaged),
  };
}

Bytes readAll(Volume& volume, const std::vector<std::string>& dir, const std::string& name, Status& status) {
  Bytes got;
  status = volume.readFile(dir, name, [&](std::span<const std::uint8_t> chunk) {
    got.insert(got.end(), chunk.begin(), chunk.end());
    return true;
  });
  return got;
}

class DamagedCdImages : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCdImages, AreReadErrorsWhereBrokenAndNothingMore) {
  const DamageCase& c = GetParam();
  Bytes image = baseImage();
  c.patch(image);
  test::CheckedSource source(image);
  // No buffer larger than the image (and the reader's piece of 64 KB).
  const test::AllocationLimit limit(std::max<std::size_t>(image.size(), 64 * 1024));
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, c.open) << statusText(opened.status);
  if (c.open != Status::ok) {
    EXPECT_FALSE(opened.volume);
    return;
  }
  Volume& volume = *opened.volume;
  std::vector<Entry> entries;
  EXPECT_EQ(volume.list(kRootDir, entries), Status::ok);
  EXPECT_EQ(volume.list(kSub, entries), c.listSub);
  if (c.listSub != Status::ok) {
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_EQ(volume.list(kDeep, entries), c.listDeep);
  EXPECT_EQ(volume.list(kMany, entries), c.listMany);
  if (c.listMany == Status::ok) {
    EXPECT_EQ(entries.size(), std::size_t{kManyFiles});
  }
  for (const Expect& e : c.reads) {
    Status status;
    const Bytes got = readAll(volume, e.dir, e.name, status);
    EXPECT_EQ(status, e.status) << e.name << ": " << statusText(status);
    if (status == Status::ok) {
      Entry entry;
      ASSERT_EQ(volume.find(e.dir, e.name, entry), Status::ok);
      EXPECT_EQ(got.size(), entry.size) << e.name;
    } else {
      EXPECT_TRUE(got.empty()) << e.name << ": bytes of a file that cannot be read whole";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedCdImages, ::testing::ValuesIn(damageCases()), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(DamagedCdImages, TwoRecordsOfOneDosNameShowTheFirst) {
  Bytes image = baseImage();
  const std::size_t b = recordOf(image, "B.TXT;1");
  image[b + rec::name] = 'A';
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list(kRootDir, entries), Status::ok);
  ASSERT_EQ(entries.size(), 3u);  // A.TXT, MANY and SUB
  Status status;
  EXPECT_EQ(readAll(*opened.volume, kRootDir, "A.TXT", status), test::patterned(5000, 1));
}

TEST(DamagedCdImages, NamesWithControlBytesComeAsRecordedAndMatchNothingElse) {
  // The DOS layer's name rule keeps them out of sight; a lookup of another
  // name never lands on them, their own does.
  Bytes image = baseImage();
  const std::size_t a = recordOf(image, "A.TXT;1");
  image[a + rec::name] = 0x07;
  image[a + rec::name + 1] = 0x01;  // "\a\x01TXT;1": the dot gone too
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list(kRootDir, entries), Status::ok);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "\a\x01TXT");
  Entry e;
  EXPECT_EQ(opened.volume->find(kRootDir, "A.TXT", e), Status::notFound);
  EXPECT_EQ(opened.volume->find(kRootDir, "\a\x01txt", e), Status::ok);
  EXPECT_EQ(e.size, 5000u);
}

TEST(DamagedCdImages, FlagsOfTheRecordsAreKept) {
  Bytes image = baseImage();
  image[recordOf(image, "A.TXT;1") + rec::flags] |= flag::hidden;
  image[recordOf(image, "B.TXT;1") + rec::flags] |= flag::associated;  // a file of another system's own
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list(kRootDir, entries), Status::ok);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A.TXT");
  EXPECT_TRUE(entries[0].hidden);
  EXPECT_EQ(entries[1].name, "MANY");
  EXPECT_FALSE(entries[1].hidden);
}

TEST(DamagedCdImages, AFileOfTwoExtentsIsReadWhole) {
  // A.TXT's record marked as continued, B.TXT's renamed to be its second
  // part: A.TXT is then its own bytes and B.TXT's.
  Bytes image = baseImage();
  image[recordOf(image, "A.TXT;1") + rec::flags] |= flag::multiExtent;
  image[recordOf(image, "B.TXT;1") + rec::name] = 'A';
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Entry entry;
  ASSERT_EQ(opened.volume->find(kRootDir, "A.TXT", entry), Status::ok);
  EXPECT_EQ(entry.size, 5600u);
  Status status;
  Bytes expected = test::patterned(5000, 1);
  const Bytes second = test::patterned(600, 2);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(readAll(*opened.volume, kRootDir, "A.TXT", status), expected);
  EXPECT_EQ(status, Status::ok);
}

TEST(DamagedCdImages, AnExtendedAttributeRecordComesBeforeTheData) {
  Bytes image = baseImage();
  const std::size_t b = recordOf(image, "B.TXT;1");
  image[b + rec::extendedLength] = 1;
  setBoth32(image, b + rec::extent, le32(image, b + rec::extent) - 1);
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Status status;
  EXPECT_EQ(readAll(*opened.volume, kRootDir, "B.TXT", status), test::patterned(600, 2));
}

TEST(DamagedCdImages, HugeSizesAreRefusedBeforeAnythingIsRead) {
  Bytes image = baseImage();
  setBoth32(image, recordOf(image, "SUB") + rec::dataLength, 0xFFFFF800);
  setBoth32(image, recordOf(image, "A.TXT;1") + rec::dataLength, 0xFFFFFFFF);
  test::CheckedSource source(image);
  const test::AllocationLimit limit(image.size());
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  const int reads = source.reads();
  std::vector<Entry> entries;
  EXPECT_EQ(opened.volume->list(kSub, entries), Status::damaged);
  EXPECT_EQ(opened.volume->readFile(kRootDir, "A.TXT", [](auto) { return true; }), Status::damaged);
  EXPECT_EQ(source.reads(), reads);
}

TEST(DamagedCdImages, AFailedReadOfTheSourceIsAReadError) {
  const Bytes image = baseImage();
  FailingSource early(image, 100);
  EXPECT_EQ(Volume::open(early).status, Status::readError);
  FailingSource late(image, blockOf(image, "B.TXT;1") * kBlock);
  Volume::Opened opened = Volume::open(late);
  ASSERT_EQ(opened.status, Status::ok);
  EXPECT_EQ(opened.volume->readFile(kRootDir, "B.TXT", [](auto) { return true; }), Status::readError);
  EXPECT_EQ(opened.volume->readFile(kRootDir, "A.TXT", [](auto) { return true; }), Status::ok);
}

}  // namespace
}  // namespace qv::iso
