// Damaged images: a good image with bytes patched, each read as a disk with
// read errors where it is broken and as a sound disk elsewhere; never a read
// outside the image, never bytes of a file that cannot be read whole, never
// an allocation larger than the image.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_volume.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/failing_source.h"

namespace qv::fat {
namespace {

using test::Bytes;
using test::FailingSource;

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
  const test::AllocationLimit limit(image.size());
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

// Geometries no formatter writes, with clusters of up to 512 KB and
// volumes of gigabytes in images of kilobytes: the parameter block, one FAT
// whose clusters from 2 on form the folder SUB (`subClusters` of them, or a
// chain through the whole disk) and then BIG.BIN (as many as its size
// needs), a root directory holding the two, and patterned data wherever
// the image holds it. Whatever the fields say, the reader asks for no more
// memory than the image holds.
struct LyingVolume {
  const char* what;
  std::uint16_t bytesPerSector;
  std::uint8_t sectorsPerCluster;
  std::uint32_t clusters;  // what totalSectors makes of the data area
  std::size_t imageBytes;  // the image is cut or padded to this
  std::uint32_t subClusters = 0;
  std::uint32_t bigSize = 0;
  std::uint16_t rootEntries = 512;
  std::uint16_t sectorsPerFat = 0;  // 0: as many as the clusters need
  Status open = Status::ok;
  Status listSub = Status::damaged;
  Status readBig = Status::damaged;
};

std::ostream& operator<<(std::ostream& out, const LyingVolume& v) { return out << v.what; }

struct Built {
  Bytes image;
  Bytes big;  // BIG.BIN's bytes, where the image holds them
};

Built buildLying(const LyingVolume& v) {
  const std::uint32_t bps = v.bytesPerSector;
  const bool fat12 = v.clusters < 4085;
  const std::uint64_t fatBytes =
      fat12 ? (std::uint64_t{v.clusters} + 2) * 3 / 2 + 1 : (std::uint64_t{v.clusters} + 2) * 2;
  const std::uint32_t fatSectors =
      v.sectorsPerFat ? v.sectorsPerFat : static_cast<std::uint32_t>((fatBytes + bps - 1) / bps);
  const std::uint32_t rootSectors = (v.rootEntries * 32u + bps - 1) / bps;
  const std::uint32_t dataSector = 1 + fatSectors + rootSectors;
  const std::uint64_t clusterBytes = std::uint64_t{bps} * v.sectorsPerCluster;
  Built built;
  Bytes& b = built.image;
  b.assign(std::max<std::size_t>(v.imageBytes, 512), 0);
  const auto put8 = [&](std::size_t at, std::uint8_t value) {
    if (at < b.size()) b[at] = value;
  };
  const auto put16At = [&](std::uint64_t at, std::uint16_t value) {
    put8(at, static_cast<std::uint8_t>(value));
    put8(at + 1, static_cast<std::uint8_t>(value >> 8));
  };
  b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
  put16(b, 0x0B, static_cast<std::uint16_t>(bps));
  b[0x0D] = v.sectorsPerCluster;
  put16(b, 0x0E, 1);
  b[0x10] = 1;
  put16(b, 0x11, v.rootEntries);
  b[0x15] = 0xF8;
  put16(b, 0x16, static_cast<std::uint16_t>(fatSectors));
  put32(b, 0x20, dataSector + v.clusters * std::uint32_t{v.sectorsPerCluster});
  b[510] = 0x55, b[511] = 0xAA;

  const auto setFatEntry = [&](std::uint32_t cluster, std::uint32_t value) {
    const std::uint64_t fat = bps;
    if (!fat12) return put16At(fat + 2 * std::uint64_t{cluster}, static_cast<std::uint16_t>(value));
    const std::uint64_t at = fat + cluster + cluster / 2;
    if (at + 1 >= b.size()) return;
    if (cluster & 1) {
      b[at] = static_cast<std::uint8_t>((b[at] & 0x0F) | (value << 4));
      b[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      b[at] = static_cast<std::uint8_t>(value);
      b[at + 1] = static_cast<std::uint8_t>((b[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  };
  const std::uint32_t end = fat12 ? 0xFFF : 0xFFFF;
  setFatEntry(0, fat12 ? 0xFF8 : 0xFFF8);
  setFatEntry(1, end);
  const std::uint32_t last = v.clusters + 1;
  const std::uint32_t subLast = v.subClusters ? 1 + v.subClusters : last;
  const std::uint32_t bigFirst = v.subClusters ? subLast + 1 : 2;
  const std::uint32_t bigCount = static_cast<std::uint32_t>((v.bigSize + clusterBytes - 1) / clusterBytes);
  for (std::uint32_t c = 2; c <= subLast; ++c) setFatEntry(c, c == subLast ? end : c + 1);
  if (v.subClusters)
    for (std::uint32_t c = bigFirst; c < bigFirst + bigCount && c <= last; ++c)
      setFatEntry(c, c + 1 == bigFirst + bigCount ? end : c + 1);

  const std::uint64_t root = std::uint64_t{1 + fatSectors} * bps;
  const auto entry = [&](std::uint64_t at, const char* name, std::uint8_t attributes, std::uint16_t first,
                         std::uint32_t size) {
    if (at + 32 > b.size()) return;
    std::copy(name, name + 11, b.begin() + static_cast<std::ptrdiff_t>(at));
    b[at + 11] = attributes;
    put16(b, at + 26, first);
    put32(b, at + 28, size);
  };
  entry(root, "SUB        ", attr::directory, 2, 0);
  entry(root + 32, "BIG     BIN", attr::archive, static_cast<std::uint16_t>(bigFirst), v.bigSize);
  if (v.subClusters) {
    // "." and ".." at the start of the folder, so that it lists as empty.
    const std::uint64_t sub = std::uint64_t{dataSector} * bps;
    entry(sub, ".          ", attr::directory, 2, 0);
    entry(sub + 32, "..         ", attr::directory, 0, 0);
    const std::uint64_t bigAt = sub + (bigFirst - 2) * clusterBytes;
    const Bytes pattern = test::patterned(v.bigSize, 7);
    for (std::uint64_t i = 0; i < v.bigSize && bigAt + i < b.size(); ++i) b[bigAt + i] = pattern[i];
    built.big = pattern;
  }
  b.resize(v.imageBytes);
  return built;
}

constexpr std::uint32_t kFat16Most = 65524, kFat16Least = 4085;

std::vector<LyingVolume> lyingVolumes() {
  return {
      // A 193 KB image whose folder's chain runs through a 4 GB volume of
      // 64 KB clusters: 4.2 GB for the folder before it was checked.
      {"FAT16 of 64 KB clusters in 193 KB, a folder through the whole disk", 512, 128, kFat16Most, 193 * 1024, 0,
       65000u * 65536u},
      // 512 KB clusters (sectors of 4 KB): the installer ended with
      // std::bad_alloc on such a 650 KB image.
      {"FAT16 of 512 KB clusters in 650 KB", 4096, 128, kFat16Most, 650 * 1024, 0, 0xFFFFFFFF},
      // The smallest FAT16 of 512 KB clusters, 2 GB, in 20 KB.
      {"FAT16 of 512 KB clusters in 20 KB", 4096, 128, kFat16Least, 20 * 1024, 0, 100000, 128},
      {"FAT12 of 512 KB clusters in 20 KB", 4096, 128, 4000, 20 * 1024, 0, 0x7FFFFFFF, 16},
      // The same geometries where the image does hold what is read.
      {"FAT16 of 64 KB clusters, a folder of one cluster and a file of two", 512, 128, kFat16Least,
       (1 + 16 + 32) * 512 + 3 * 65536, 1, 100000, 512, 0, Status::ok, Status::ok, Status::ok},
      {"FAT16 of 512 KB clusters, a folder of one cluster and a file of one", 4096, 128, kFat16Least,
       (1 + 2 + 4) * 4096 + 2 * 524288, 1, 524288, 512, 0, Status::ok, Status::ok, Status::ok},
      {"a folder whose second cluster lies past the end", 512, 128, kFat16Least, (1 + 16 + 32) * 512 + 65536 + 512, 2,
       0, 512, 0, Status::ok, Status::damaged, Status::ok},
      {"a file whose last sector lies past the end", 512, 128, kFat16Least, (1 + 16 + 32) * 512 + 65536 + 4096, 1, 4097,
       512, 0, Status::ok, Status::ok, Status::damaged},
      // Fields that claim a system area larger than the image.
      {"a root directory of 65535 entries", 512, 4, kFat16Least, 64 * 1024, 1, 10, 65535, 0, Status::damaged},
      {"FATs of 65535 sectors", 512, 4, kFat16Least, 64 * 1024, 1, 10, 512, 65535, Status::damaged},
      {"a volume of more clusters than FAT16 numbers", 512, 1, 70000, 64 * 1024, 1, 10, 512, 0, Status::notFat},
  };
}

class LyingGeometries : public ::testing::TestWithParam<LyingVolume> {};

TEST_P(LyingGeometries, AskForNoMoreMemoryThanTheImageHolds) {
  const LyingVolume& v = GetParam();
  const Built built = buildLying(v);
  test::CheckedSource source(built.image);
  const test::AllocationLimit limit(built.image.size());
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, v.open);
  if (v.open == Status::ok) {
    Volume& volume = *opened.volume;
    std::vector<Entry> entries;
    EXPECT_EQ(volume.list(kRootDir, entries), Status::ok);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(volume.list(kSub, entries), v.listSub);
    EXPECT_TRUE(entries.empty());
    Bytes got;
    EXPECT_EQ(volume.readFile(kRootDir, "BIG.BIN",
                              [&](std::span<const std::uint8_t> chunk) {
                                got.insert(got.end(), chunk.begin(), chunk.end());
                                return true;
                              }),
              v.readBig);
    if (v.readBig == Status::ok) {
      EXPECT_TRUE(got == built.big);
    } else {
      EXPECT_TRUE(got.empty());
    }
  }
  EXPECT_EQ(limit.refused(), 0) << "largest allocation " << limit.largest() << " for an image of "
                                << built.image.size();
}

INSTANTIATE_TEST_SUITE_P(Table, LyingGeometries, ::testing::ValuesIn(lyingVolumes()), [](const auto& info) {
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
