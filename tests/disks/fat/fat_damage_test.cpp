// Damaged images: a good image with bytes patched, each read as a disk with
// read errors where it is broken and as a sound disk elsewhere; never a read
// outside the image, never bytes of a file that cannot be read whole.
#include <functional>

#include <gtest/gtest.h>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_volume.h"
#include "tests/disks/fat/fat_test_support.h"

namespace qv::fat {
namespace {

using test::Bytes;

// The base image, 1.44 MB with one sector a cluster: SUB in cluster 2, then
// A.TXT in 3 to 5, B.TXT in 6 and 7, SUB\C.TXT in 8.
constexpr std::size_t kSector = 512;
constexpr std::size_t kFat1 = 1 * kSector, kFat2 = 10 * kSector, kRoot = 19 * kSector, kData = 33 * kSector;

Bytes baseImage() {
  ImageSpec spec;
  spec.folders = {{"SUB"}};
  spec.files.push_back(imageFileOf({}, "A.TXT", test::patterned(1500, 1)));
  spec.files.push_back(imageFileOf({}, "B.TXT", test::patterned(600, 2)));
  spec.files.push_back(imageFileOf({"SUB"}, "C.TXT", test::patterned(100, 3)));
  BuiltImage built = buildImage(spec);
  EXPECT_EQ(built.plan.error, BuildError::none);
  return built.bytes;
}

void setFat(Bytes& image, std::uint32_t cluster, std::uint16_t value) {
  for (std::size_t fat : {kFat1, kFat2}) {
    const std::size_t at = fat + cluster + cluster / 2;
    if (cluster & 1) {
      image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | (value << 4));
      image[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      image[at] = static_cast<std::uint8_t>(value);
      image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | (value >> 8));
    }
  }
}

// The root entries in the order the base image has them.
std::size_t rootEntry(int index) { return kRoot + 32 * static_cast<std::size_t>(index); }
constexpr int kSubEntry = 0, kAEntry = 1, kBEntry = 2;
std::size_t subEntry(int index) { return kData + 32 * static_cast<std::size_t>(index); }  // 0 ".", 1 "..", 2 C.TXT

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
};

DamageCase opening(const char* what, std::function<void(Bytes&)> patch, Status open) {
  return {what, std::move(patch), open, {}, Status::ok};
}

const std::vector<std::string> kRootDir, kSub{"SUB"};

std::vector<DamageCase> damageCases() {
  const auto fat = [](std::uint32_t cluster, std::uint16_t value) {
    return [=](Bytes& b) { setFat(b, cluster, value); };
  };
  const Expect aBroken{kRootDir, "A.TXT", Status::damaged};
  const Expect aGood{kRootDir, "A.TXT", Status::ok};
  const Expect bGood{kRootDir, "B.TXT", Status::ok};
  const Expect cGood{kSub, "C.TXT", Status::ok};
  return {
      {"sound", [](Bytes&) {}, Status::ok, {aGood, bGood, cGood}},
      {"chain that loops", fat(4, 3), Status::ok, {aBroken, bGood, cGood}},
      {"chain that loops on itself", fat(3, 3), Status::ok, {aBroken, bGood}},
      {"chain past the last cluster", fat(4, 0xFF0), Status::ok, {aBroken, bGood}},
      {"chain into a free cluster", fat(4, 0), Status::ok, {aBroken, bGood}},
      {"chain into the reserved cluster", fat(4, 1), Status::ok, {aBroken, bGood}},
      {"chain into a bad cluster", fat(4, 0xFF7), Status::ok, {aBroken, bGood}},
      {"chain cut short", fat(4, 0xFFF), Status::ok, {aBroken, bGood}},
      {"size larger than the chain",
       [](Bytes& b) { put32(b, rootEntry(kAEntry) + 28, 5000); },
       Status::ok,
       {aBroken, bGood}},
      {"size of many clusters more than the disk",
       [](Bytes& b) { put32(b, rootEntry(kAEntry) + 28, 0xFFFFFFFF); },
       Status::ok,
       {aBroken, bGood}},
      {"data but no first cluster",
       [](Bytes& b) { put16(b, rootEntry(kAEntry) + 26, 0); },
       Status::ok,
       {aBroken, bGood}},
      {"first cluster past the last",
       [](Bytes& b) { put16(b, rootEntry(kAEntry) + 26, 4000); },
       Status::ok,
       {aBroken, bGood}},
      {"folder whose chain loops", fat(2, 2), Status::ok, {aGood, {kSub, "C.TXT", Status::damaged}}, Status::damaged},
      {"folder past the last cluster",
       [](Bytes& b) { put16(b, rootEntry(kSubEntry) + 26, 0xFF0); },
       Status::ok,
       {aGood, {kSub, "C.TXT", Status::damaged}},
       Status::damaged},
      {"folder without a cluster",
       [](Bytes& b) { put16(b, rootEntry(kSubEntry) + 26, 0); },
       Status::ok,
       {aGood},
       Status::damaged},
      {"file inside a folder broken",
       [](Bytes& b) { put16(b, subEntry(2) + 26, 1); },
       Status::ok,
       {aGood, {kSub, "C.TXT", Status::damaged}}},
      {"truncated in the data",
       [](Bytes& b) { b.resize(kData + 3 * kSector); },
       Status::ok,
       {aBroken, {kRootDir, "B.TXT", Status::damaged}, {kSub, "C.TXT", Status::damaged}}},
      {"truncated in the last sector a file needs",
       [](Bytes& b) { b.resize(kData + 3 * kSector + 100); },
       Status::ok,
       {aBroken}},
      {"truncated just after a file",
       [](Bytes& b) { b.resize(kData + 4 * kSector); },
       Status::ok,
       {aGood, {kRootDir, "B.TXT", Status::damaged}, {kSub, "C.TXT", Status::damaged}}},
      opening(
          "truncated in the root directory", [](Bytes& b) { b.resize(kRoot + 100); }, Status::damaged),
      opening(
          "truncated in the FAT", [](Bytes& b) { b.resize(kFat1 + 100); }, Status::damaged),
      opening(
          "three bytes", [](Bytes& b) { b.resize(3); }, Status::notFat),
      opening(
          "zero-filled", [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }, Status::notFat),
      opening(
          "empty", [](Bytes& b) { b.clear(); }, Status::notFat),
      opening(
          "parameter block of a FAT32 volume",
          [](Bytes& b) {
            put16(b, 0x16, 0);
            b[kFat1] = 0;  // and no media byte to fall back on
          },
          Status::notFat),
  };
}

class DamagedImages : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImages, AreReadErrorsWhereBrokenAndNothingMore) {
  const DamageCase& c = GetParam();
  Bytes image = baseImage();
  c.patch(image);
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, c.open);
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
  for (const Expect& e : c.reads) {
    Bytes got;
    const Status status = volume.readFile(e.dir, e.name, [&](std::span<const std::uint8_t> chunk) {
      got.insert(got.end(), chunk.begin(), chunk.end());
      return true;
    });
    EXPECT_EQ(status, e.status) << e.name;
    if (status == Status::ok) {
      Entry entry;
      ASSERT_EQ(volume.find(e.dir, e.name, entry), Status::ok);
      EXPECT_EQ(got.size(), entry.size) << e.name;
    } else {
      EXPECT_TRUE(got.empty()) << e.name << ": bytes of a file that cannot be read whole";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedImages, ::testing::ValuesIn(damageCases()), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(DamagedImages, AChainLongerThanTheSizeIsReadUpToTheSize) {
  // As DOS reads such a file (and CHKDSK would only free the rest).
  Bytes image = baseImage();
  put32(image, rootEntry(kAEntry) + 28, 10);
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Bytes got;
  EXPECT_EQ(opened.volume->readFile(kRootDir, "A.TXT",
                                    [&](std::span<const std::uint8_t> chunk) {
                                      got.insert(got.end(), chunk.begin(), chunk.end());
                                      return true;
                                    }),
            Status::ok);
  const Bytes whole = test::patterned(1500, 1);
  EXPECT_EQ(got, Bytes(whole.begin(), whole.begin() + 10));
}

TEST(DamagedImages, TwoEntriesWithOneNameShowTheFirst) {
  Bytes image = baseImage();
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(rootEntry(kAEntry)), 11,
              image.begin() + static_cast<std::ptrdiff_t>(rootEntry(kBEntry)));
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list(kRootDir, entries), Status::ok);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "A.TXT");
  EXPECT_EQ(entries[1].size, 1500u);
  Entry a;
  ASSERT_EQ(opened.volume->find(kRootDir, "A.TXT", a), Status::ok);
  EXPECT_EQ(a.firstCluster, 3u);
}

TEST(DamagedImages, NamesThatAreNoDosNamesComeAsStoredAndMatchNothingElse) {
  // The DOS layer applies its own name rule to what it lists; a lookup of
  // another name never lands on such an entry, its own (in any case) does.
  Bytes image = baseImage();
  const std::string stored = "b\x01 x    TXT";
  std::copy(stored.begin(), stored.end(), image.begin() + static_cast<std::ptrdiff_t>(rootEntry(kBEntry)));
  image[rootEntry(kAEntry)] = 0x05;  // stands for a first byte 0xE5
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list(kRootDir, entries), Status::ok);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, "\xE5.TXT");
  EXPECT_EQ(entries[2].name, "b\x01 x.TXT");
  Entry e;
  EXPECT_EQ(opened.volume->find(kRootDir, "B.TXT", e), Status::notFound);
  EXPECT_EQ(opened.volume->find(kRootDir, "A.TXT", e), Status::notFound);
  EXPECT_EQ(opened.volume->find(kRootDir, "B\x01 X.TXT", e), Status::ok);
  EXPECT_EQ(e.firstCluster, 6u);
}

TEST(DamagedImages, NamesThatCannotBeOpenedAreLeftOut) {
  // A dot inside the stored name would list as "A.B", which opens another
  // file; an empty name field would list as ".TXT".
  Bytes image = baseImage();
  const std::string dotted = "A.B        ", unnamed = "        TXT";
  std::copy(dotted.begin(), dotted.end(), image.begin() + static_cast<std::ptrdiff_t>(rootEntry(kAEntry)));
  std::copy(unnamed.begin(), unnamed.end(), image.begin() + static_cast<std::ptrdiff_t>(rootEntry(kBEntry)));
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list(kRootDir, entries), Status::ok);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "SUB");
}

TEST(DamagedImages, ADiskOfLoopsIsReadInBoundedWork) {
  // 2.88 MB, every cluster's entry pointing at the one before, the first at
  // itself, and the root full of files of the whole disk's size and of
  // folders: each is refused after one walk of its chain, the files with no
  // read of the image.
  ImageSpec spec;
  spec.format = DisketteFormat::k2880;
  Bytes image = buildImage(spec).bytes;
  const Geometry g = disketteGeometry(DisketteFormat::k2880);
  for (std::uint32_t c = 2; c < g.clusterCount() + 2; ++c) {
    const std::size_t at = kSector + c + c / 2;
    const std::uint16_t value = static_cast<std::uint16_t>(c == 2 ? 2 : c - 1);
    if (c & 1) {
      image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | (value << 4));
      image[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      image[at] = static_cast<std::uint8_t>(value);
      image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | (value >> 8));
    }
  }
  const std::size_t root = std::size_t{g.rootDirSector()} * kSector;
  for (std::size_t i = 0; i < g.rootEntries; ++i) {
    std::string name = "F" + std::to_string(i);
    name.resize(8, ' ');
    name += "BIN";
    std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(root + 32 * i));
    image[root + 32 * i + 11] = i % 2 ? attr::directory : attr::archive;
    put16(image, root + 32 * i + 26, static_cast<std::uint16_t>(2 + i));
    put32(image, root + 32 * i + 28, static_cast<std::uint32_t>(g.clusterCount() * g.clusterBytes()));
  }
  test::CheckedSource source(image);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  EXPECT_EQ(opened.volume->freeBytes(), 0u);
  std::vector<Entry> entries;
  ASSERT_EQ(opened.volume->list({}, entries), Status::ok);
  ASSERT_EQ(entries.size(), g.rootEntries);
  for (const Entry& e : entries) {
    const int reads = source.reads();
    if (e.isDirectory()) {
      const std::vector<std::string> dir{e.name};
      std::vector<Entry> inside;
      EXPECT_EQ(opened.volume->list(dir, inside), Status::damaged) << e.name;
    } else {
      EXPECT_EQ(opened.volume->readFile(e, [](auto) { return true; }), Status::damaged) << e.name;
      EXPECT_EQ(source.reads(), reads) << e.name;
    }
  }
}

// A source whose reads fail past a point, as a host file that went away.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::span<const std::uint8_t> bytes, std::uint64_t failFrom) : inner_(bytes), failFrom_(failFrom) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return offset + out.size() <= failFrom_ && inner_.readAt(offset, out);
  }

 private:
  MemorySource inner_;
  std::uint64_t failFrom_;
};

TEST(DamagedImages, AFailedReadOfTheSourceIsAReadError) {
  const Bytes image = baseImage();
  FailingSource early(image, 100);
  EXPECT_EQ(Volume::open(early).status, Status::readError);
  FailingSource late(image, kData + 4 * kSector);
  Volume::Opened opened = Volume::open(late);
  ASSERT_EQ(opened.status, Status::ok);
  EXPECT_EQ(opened.volume->readFile(kRootDir, "B.TXT", [](auto) { return true; }), Status::readError);
}

}  // namespace
}  // namespace qv::fat
