// The writer of an existing volume, in memory: what it writes reads back
// through the reader at once and from the bytes alone, every refusal
// leaves the volume as it was, and a write stopped at any moment (or a
// power cut that loses any of the writes since the last flush) leaves
// every earlier file whole, whichever FAT a checker trusts.
#include "disks/fat/fat_volume_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_entries.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_partition.h"
#include "tests/disks/fat/fat_test_bytes.h"
#include "tests/disks/fat/fat_test_volumes.h"

namespace qv::fat {

inline void PrintTo(WriteStatus status, std::ostream* out) { *out << writeStatusText(status); }

namespace {

using test::Bytes;
using Path = std::vector<std::string>;

constexpr DosStamp kStamp{static_cast<std::uint16_t>((44 << 9) | (3 << 5) | 14),
                          static_cast<std::uint16_t>((9 << 11) | (26 << 5) | 26)};  // 2024-03-14 09:26:52

// The bytes of a file as the reader gives them; nullopt when there is no
// such file, and a failure when it cannot be read whole.
std::optional<Bytes> readBack(Volume& volume, const Path& dir, const std::string& name) {
  Bytes bytes;
  const Status status = volume.readFile(dir, name, [&](std::span<const std::uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  });
  if (status == Status::notFound || status == Status::pathNotFound) return std::nullopt;
  EXPECT_EQ(status, Status::ok) << name;
  return bytes;
}

FileData dataOf(VolumeWriter& writer, const Bytes& bytes) {
  FileData data = writer.newFile();
  // In pieces of odd sizes, as a reader of another disk hands them over.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 70001);
    data.write(std::span(bytes).subspan(at, n));
    at += n;
  }
  return data;
}

Change put(VolumeWriter& writer, Path dir, std::string name, const Bytes& bytes) {
  return Change::putFile(std::move(dir), std::move(name), dataOf(writer, bytes), kStamp);
}

// A volume in a vector, opened for reading and for writing.
struct Opened {
  Bytes& bytes;
  MemoryStore store;
  DeferredStore deferred;
  Extent extent;
  std::optional<Volume> volume;
  std::optional<VolumeWriter> writer;

  explicit Opened(Bytes& image, ByteStore* over = nullptr)
      : bytes(image), store(image), deferred(over ? *over : store) {
    DeferredStore& s = deferred;
    const ImageLayout layout = findVolume(s);
    EXPECT_EQ(layout.status, Status::ok);
    extent = layout.extent;
    Volume::Opened v = Volume::open(s, layout.extent);
    EXPECT_EQ(v.status, Status::ok);
    volume.emplace(std::move(*v.volume));
    VolumeWriter::Opened w = VolumeWriter::open(*volume, s);
    EXPECT_EQ(w.refusal, Refusal::none) << w.problem;
    if (w.writer) writer.emplace(std::move(*w.writer));
  }
};

// The bytes of every FAT of the volume at `extent`.
std::vector<Bytes> fats(const Bytes& image, const Extent& extent) {
  const std::optional<Geometry> g = geometryFromBootSector(std::span(image).subspan(extent.offset, 512));
  std::vector<Bytes> all;
  for (std::uint32_t i = 0; i < g->fatCount; ++i) {
    const std::size_t at = extent.offset + (g->firstFatSector() + i * std::size_t{g->sectorsPerFat}) * 512;
    all.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + std::size_t{g->sectorsPerFat} * 512));
  }
  return all;
}

// The same image with its second FAT in place of the first: what a checker
// that trusts the second one reads.
Bytes withSecondFatFirst(Bytes image, const Extent& extent) {
  const std::vector<Bytes> all = fats(image, extent);
  const std::optional<Geometry> g = geometryFromBootSector(std::span(image).subspan(extent.offset, 512));
  std::copy(all[1].begin(), all[1].end(),
            image.begin() + static_cast<std::ptrdiff_t>(extent.offset + std::size_t{g->firstFatSector()} * 512));
  return image;
}

struct Volumes {
  const char* what;
  Bytes (*make)();
};
std::ostream& operator<<(std::ostream& out, const Volumes& v) { return out << v.what; }

// The files each volume starts with, put there by the diskette writer (a
// FAT12 diskette) or by the writer itself (the FAT16 volumes).
const std::vector<std::tuple<Path, std::string, Bytes>>& earlierFiles() {
  static const std::vector<std::tuple<Path, std::string, Bytes>> files{
      {{}, "README.TXT", test::patterned(1500, 1)},
      {{}, "OLD.DAT", test::patterned(9000, 2)},
      {{"SUB"}, "INNER.DAT", test::patterned(40000, 3)},
      {{"SUB"}, "KEEP.TXT", test::patterned(100, 4)},
  };
  return files;
}

Bytes withEarlierFiles(Bytes image) {
  Opened o(image);
  o.writer->commit(Change::makeDirectory({}, "SUB", kStamp));
  o.writer->commit(Change::makeDirectory({}, "EMPTY", kStamp));
  for (const auto& [dir, name, bytes] : earlierFiles())
    EXPECT_EQ(o.writer->commit(put(*o.writer, dir, name, bytes)), WriteStatus::ok);
  o.writer->finish();
  return image;
}

Bytes diskette() {
  ImageSpec spec;
  spec.format = DisketteFormat::k1440;
  spec.stamp = kStamp;
  spec.folders = {{"SUB"}, {"EMPTY"}};
  for (const auto& [dir, name, bytes] : earlierFiles()) spec.files.push_back(imageFileOf(dir, name, bytes));
  return buildImage(spec).bytes;
}
Bytes bareFat16() { return withEarlierFiles(test::formatted({})); }
Bytes partitionedFat16() { return withEarlierFiles(test::partitioned(test::formatted({}), 63, 300)); }
Bytes smallClusters() {
  return withEarlierFiles(test::formatted({.sectors = 5000, .sectorsPerCluster = 1, .rootEntries = 16}));
}

class VolumeWriterOnVolumes : public ::testing::TestWithParam<Volumes> {};

TEST_P(VolumeWriterOnVolumes, WhatItWritesReadsBackFromTheBytesAlone) {
  Bytes image = GetParam().make();
  const Bytes big = test::patterned(700000, 9);
  const Bytes small = test::patterned(10, 10);
  const Bytes replacement = test::patterned(4000, 11);
  std::uint64_t freeBefore = 0;
  {
    Opened o(image);
    VolumeWriter& w = *o.writer;
    freeBefore = w.freeBytes();
    ASSERT_EQ(w.commit(Change::makeDirectory({}, "QV", kStamp)), WriteStatus::ok);
    std::vector<Change> batch;
    batch.push_back(put(w, {"QV"}, "BIG.EXE", big));
    batch.push_back(put(w, {"QV"}, "EMPTY.DAT", {}));
    batch.push_back(put(w, {}, "README.TXT", replacement));
    batch.push_back(Change::deleteFile({}, "OLD.DAT"));
    batch.push_back(Change::removeDirectory({}, "EMPTY"));
    ASSERT_EQ(w.commit(batch), WriteStatus::ok);
    for (const Change& c : batch) EXPECT_EQ(c.status, WriteStatus::ok) << c.name;
    ASSERT_EQ(w.commit(put(w, {"QV"}, "SMALL.TXT", small)), WriteStatus::ok);
    ASSERT_EQ(w.commit(put(w, {}, "NEWROOT.TXT", small)), WriteStatus::ok);
    // The reader that the writer keeps reads it all at once.
    EXPECT_EQ(readBack(*o.volume, {"QV"}, "BIG.EXE"), big);
    EXPECT_TRUE(w.finish());
  }
  // And so does a reader of the bytes alone.
  Opened o(image);
  Volume& v = *o.volume;
  EXPECT_EQ(readBack(v, {"QV"}, "BIG.EXE"), big);
  EXPECT_EQ(readBack(v, {"QV"}, "EMPTY.DAT"), Bytes{});
  EXPECT_EQ(readBack(v, {"QV"}, "SMALL.TXT"), small);
  EXPECT_EQ(readBack(v, {}, "README.TXT"), replacement);
  EXPECT_EQ(readBack(v, {}, "OLD.DAT"), std::nullopt);
  EXPECT_EQ(readBack(v, {"SUB"}, "INNER.DAT"), std::get<2>(earlierFiles()[2]));

  std::vector<Entry> root, qv;
  ASSERT_EQ(v.list({}, root), Status::ok);
  ASSERT_EQ(v.list(Path{"QV"}, qv), Status::ok);
  std::vector<std::string> rootNames, qvNames;
  for (const Entry& e : root) rootNames.push_back(e.name);
  for (const Entry& e : qv) qvNames.push_back(e.name);
  // A deleted entry is taken again before the end, as DOS takes them:
  // NEWROOT.TXT where EMPTY was.
  EXPECT_EQ(rootNames, (std::vector<std::string>{"SUB", "NEWROOT.TXT", "README.TXT", "QV"}));
  EXPECT_EQ(qvNames, (std::vector<std::string>{"BIG.EXE", "EMPTY.DAT", "SMALL.TXT"}));
  for (const Entry& e : qv) {
    EXPECT_EQ(e.attributes, attr::archive) << e.name;
    EXPECT_EQ(e.date, kStamp.date);
    EXPECT_EQ(e.time, kStamp.time);
  }
  EXPECT_EQ(qv[1].firstCluster, 0u);
  const auto qvEntry = std::find_if(root.begin(), root.end(), [](const Entry& e) { return e.name == "QV"; });
  EXPECT_EQ(qvEntry->attributes, attr::directory);
  EXPECT_EQ(qvEntry->size, 0u);

  // What was freed and what was taken, in whole clusters.
  const std::uint64_t cluster = v.geometry().clusterBytes();
  const auto clusters = [&](std::uint64_t bytes) { return (bytes + cluster - 1) / cluster * cluster; };
  EXPECT_EQ(v.freeBytes(), freeBefore - cluster /* QV */ - clusters(big.size()) - 2 * clusters(small.size()) -
                               clusters(replacement.size()) + clusters(1500) + clusters(9000) + cluster /* EMPTY */);
  const std::vector<Bytes> all = fats(image, o.extent);
  EXPECT_EQ(all[0], all[1]);
}

INSTANTIATE_TEST_SUITE_P(Table, VolumeWriterOnVolumes,
                         ::testing::Values(Volumes{"FAT12_diskette", diskette}, Volumes{"FAT16_bare", bareFat16},
                                           Volumes{"FAT16_partitioned", partitionedFat16},
                                           Volumes{"FAT16_of_512_byte_clusters", smallClusters}),
                         [](const auto& info) { return std::string(info.param.what); });

// The new directory's own entries, as DOS writes them.
TEST(VolumeWriter, NewDirectoryHoldsDotAndDotDot) {
  Bytes image = bareFat16();
  Opened o(image);
  ASSERT_EQ(o.writer->commit(Change::makeDirectory({"SUB"}, "DEEPER", kStamp)), WriteStatus::ok);
  Entry sub, deeper;
  ASSERT_EQ(o.volume->find({}, "SUB", sub), Status::ok);
  ASSERT_EQ(o.volume->find(Path{"SUB"}, "DEEPER", deeper), Status::ok);
  const Geometry& g = o.volume->geometry();
  const std::size_t at = (g.firstDataSector() + (deeper.firstCluster - 2) * std::size_t{g.sectorsPerCluster}) * 512;
  const std::span<const std::uint8_t> first(image.data() + at, g.clusterBytes());
  EXPECT_EQ(storedNameOf(first), dotName());
  EXPECT_EQ(le16(first, 26), deeper.firstCluster);
  EXPECT_EQ(storedNameOf(first.subspan(32)), dotDotName());
  EXPECT_EQ(le16(first, 32 + 26), sub.firstCluster);
  EXPECT_EQ(first[11], attr::directory);
  EXPECT_EQ(le16(first, 24), kStamp.date);
  EXPECT_EQ(le16(first, 16), kStamp.date);  // created then too, for the emulators that show it
  EXPECT_TRUE(std::all_of(first.begin() + 64, first.end(), [](std::uint8_t b) { return b == 0; }));
}

struct Refused {
  const char* what;
  Change (*change)(VolumeWriter&);
  WriteStatus status;
};
std::ostream& operator<<(std::ostream& out, const Refused& r) { return out << r.what; }

class VolumeWriterRefusals : public ::testing::TestWithParam<Refused> {};

// A volume with a read-only file, a hidden one and a name in lower case,
// as other systems leave them.
Bytes withOddEntries() {
  Bytes image = bareFat16();
  {
    Opened o(image);
    o.writer->commit(Change::putFile({}, "LOCKED.TXT", dataOf(*o.writer, test::patterned(10, 1)), kStamp,
                                     attr::archive | attr::readOnly));
    o.writer->commit(Change::putFile({}, "HIDDEN.SYS", dataOf(*o.writer, test::patterned(10, 2)), kStamp,
                                     attr::archive | attr::hidden));
    o.writer->commit(put(*o.writer, {}, "LOWER.TXT", test::patterned(10, 3)));
    o.writer->finish();
  }
  // The name's stored bytes put in lower case by hand.
  const std::optional<Geometry> g = geometryFromBootSector(image);
  for (std::size_t at = g->rootDirSector() * 512; at < g->firstDataSector() * 512; at += 32)
    if (std::equal(image.begin() + at, image.begin() + at + 5, "LOWER")) std::copy_n("lower", 5, image.begin() + at);
  return image;
}

TEST_P(VolumeWriterRefusals, LeaveTheVolumeAsItWas) {
  Bytes image = withOddEntries();
  const Bytes before = image;
  Opened o(image);
  std::vector<Change> one;
  one.push_back(GetParam().change(*o.writer));
  EXPECT_EQ(o.writer->commit(one), WriteStatus::ok);
  EXPECT_EQ(one[0].status, GetParam().status);
  EXPECT_TRUE(o.writer->finish());
  EXPECT_TRUE(image == before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VolumeWriterRefusals,
    ::testing::Values(
        Refused{"put_over_a_directory",
                [](VolumeWriter& w) {
                  return put(w, {}, "SUB", {1, 2});
                },
                WriteStatus::nameTaken},
        Refused{"put_over_a_read_only_file", [](VolumeWriter& w) { return put(w, {}, "LOCKED.TXT", {1}); },
                WriteStatus::readOnly},
        Refused{"put_over_a_hidden_file", [](VolumeWriter& w) { return put(w, {}, "HIDDEN.SYS", {1}); },
                WriteStatus::nameTaken},
        Refused{"put_over_a_name_in_lower_case", [](VolumeWriter& w) { return put(w, {}, "LOWER.TXT", {1}); },
                WriteStatus::nameTaken},
        Refused{"put_under_a_name_in_lower_case", [](VolumeWriter& w) { return put(w, {}, "new.txt", {1}); },
                WriteStatus::badName},
        Refused{"put_under_a_long_name", [](VolumeWriter& w) { return put(w, {}, "TOOLONGNAME.TXT", {1}); },
                WriteStatus::badName},
        Refused{"put_into_a_missing_directory", [](VolumeWriter& w) { return put(w, {"NONE"}, "A.TXT", {1}); },
                WriteStatus::pathNotFound},
        Refused{"put_into_a_file", [](VolumeWriter& w) { return put(w, {"README.TXT"}, "A.TXT", {1}); },
                WriteStatus::pathNotFound},
        Refused{"delete_a_read_only_file", [](VolumeWriter&) { return Change::deleteFile({}, "LOCKED.TXT"); },
                WriteStatus::readOnly},
        Refused{"delete_a_missing_file", [](VolumeWriter&) { return Change::deleteFile({}, "NONE.TXT"); },
                WriteStatus::notFound},
        Refused{"delete_a_directory", [](VolumeWriter&) { return Change::deleteFile({}, "SUB"); },
                WriteStatus::notFound},
        Refused{"make_a_directory_over_a_file",
                [](VolumeWriter&) { return Change::makeDirectory({}, "README.TXT", kStamp); }, WriteStatus::nameTaken},
        Refused{"make_a_directory_twice", [](VolumeWriter&) { return Change::makeDirectory({}, "SUB", kStamp); },
                WriteStatus::nameTaken},
        Refused{"remove_a_directory_with_files", [](VolumeWriter&) { return Change::removeDirectory({}, "SUB"); },
                WriteStatus::notEmpty},
        Refused{"remove_a_file_as_a_directory", [](VolumeWriter&) { return Change::removeDirectory({}, "README.TXT"); },
                WriteStatus::notFound}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VolumeWriter, FillsTheDiskToItsLastClusterAndNoFurther) {
  Bytes image = bareFat16();
  Opened o(image);
  VolumeWriter& w = *o.writer;
  const std::uint64_t free = w.freeBytes();
  // One byte more than there is room for: refused, nothing taken.
  std::vector<Change> tooBig;
  tooBig.push_back(put(w, {"SUB"}, "FULL.DAT", test::patterned(free + 1, 5)));
  w.commit(tooBig);
  EXPECT_EQ(tooBig[0].status, WriteStatus::diskFull);
  tooBig.clear();
  EXPECT_EQ(w.freeBytes(), free);
  EXPECT_EQ(readBack(*o.volume, {"SUB"}, "FULL.DAT"), std::nullopt);
  // Exactly the room there is: the last cluster taken.
  const Bytes all = test::patterned(free, 6);
  EXPECT_EQ(w.commit(put(w, {"SUB"}, "FULL.DAT", all)), WriteStatus::ok);
  EXPECT_EQ(w.freeBytes(), 0u);
  EXPECT_EQ(readBack(*o.volume, {"SUB"}, "FULL.DAT"), all);
  // Nothing more, not even a directory; an empty file takes no cluster.
  std::vector<Change> more;
  more.push_back(put(w, {}, "ONE.BYT", {1}));
  more.push_back(Change::makeDirectory({}, "NEWDIR", kStamp));
  more.push_back(put(w, {}, "NOTHING.DAT", {}));
  w.commit(more);
  EXPECT_EQ(more[0].status, WriteStatus::diskFull);
  EXPECT_EQ(more[1].status, WriteStatus::diskFull);
  EXPECT_EQ(more[2].status, WriteStatus::ok);
  EXPECT_EQ(readBack(*o.volume, {}, "ONE.BYT"), std::nullopt);
  // Deleting gives the room back.
  EXPECT_EQ(w.commit(Change::deleteFile({"SUB"}, "FULL.DAT")), WriteStatus::ok);
  EXPECT_EQ(w.freeBytes(), free);
}

TEST(VolumeWriter, RootDirectoryIsFullAtItsFixedEntriesAndSubdirectoriesGrow) {
  Bytes image = smallClusters();  // 16 root entries, 16 entries a cluster
  Opened o(image);
  VolumeWriter& w = *o.writer;
  std::vector<Entry> root;
  o.volume->list({}, root);
  std::vector<Change> fill;
  for (std::size_t i = root.size(); i < 17; ++i) fill.push_back(put(w, {}, "R" + std::to_string(i) + ".TXT", {1}));
  w.commit(fill);
  for (std::size_t i = 0; i + 1 < fill.size(); ++i) EXPECT_EQ(fill[i].status, WriteStatus::ok) << fill[i].name;
  EXPECT_EQ(fill.back().status, WriteStatus::directoryFull);
  EXPECT_EQ(w.commit(Change::makeDirectory({}, "ONEMORE", kStamp)), WriteStatus::directoryFull);

  // 40 files more in SUB: two clusters more for its entries.
  std::vector<Change> many;
  for (int i = 0; i < 40; ++i)
    many.push_back(put(w, {"SUB"}, "F" + std::to_string(i) + ".DAT", test::patterned(600, i)));
  ASSERT_EQ(w.commit(many), WriteStatus::ok);
  w.finish();
  Opened again(image);
  std::vector<Entry> sub;
  ASSERT_EQ(again.volume->list(Path{"SUB"}, sub), Status::ok);
  EXPECT_EQ(sub.size(), 42u);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(readBack(*again.volume, {"SUB"}, "F" + std::to_string(i) + ".DAT"), test::patterned(600, i));
}

// Entries past a directory's end stay past it: what another system left
// there is never shown by the entries put before it.
TEST(VolumeWriter, WhatLiesPastTheEndOfADirectoryStaysUnseen) {
  Bytes image = smallClusters();
  {
    Opened o(image);
    Entry sub;
    o.volume->find({}, "SUB", sub);
    const Geometry& g = o.volume->geometry();
    // SUB holds ".", "..", INNER.DAT, KEEP.TXT, then the end; leftovers
    // after the end look like files.
    const std::size_t at = (g.firstDataSector() + (sub.firstCluster - 2) * std::size_t{g.sectorsPerCluster}) * 512;
    for (int slot = 5; slot < 9; ++slot) {
      putEntry(std::span(image).subspan(at + slot * 32, 32), *storedNameFor("GHOST" + std::to_string(slot) + ".TXT"),
               attr::archive, kStamp, 0, 0);
    }
  }
  Opened o(image);
  std::vector<Change> two;
  two.push_back(put(*o.writer, {"SUB"}, "NEW1.TXT", {1}));
  two.push_back(put(*o.writer, {"SUB"}, "NEW2.TXT", {2}));
  ASSERT_EQ(o.writer->commit(two), WriteStatus::ok);
  std::vector<Entry> sub;
  o.volume->list(Path{"SUB"}, sub);
  std::vector<std::string> names;
  for (const Entry& e : sub) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"INNER.DAT", "KEEP.TXT", "NEW1.TXT", "NEW2.TXT"}));
}

// A long name's parts go with the file they name, so that no checker finds
// them orphaned.
TEST(VolumeWriter, LongNamePartsGoWithTheirFile) {
  Bytes image = bareFat16();
  const std::optional<Geometry> g = geometryFromBootSector(image);
  const std::size_t root = g->rootDirSector() * 512;
  // The root holds SUB, EMPTY, README.TXT and OLD.DAT; README.TXT moves
  // behind two parts of a long name, past OLD.DAT.
  const std::size_t readme = root + 2 * 32;
  ASSERT_TRUE(std::equal(image.begin() + readme, image.begin() + readme + 6, "README"));
  std::copy_n(image.begin() + readme, 32, image.begin() + root + 6 * 32);
  image[readme] = kDeletedEntry;
  const std::uint8_t sum = shortNameChecksum(storedNameOf(std::span(image).subspan(root + 6 * 32)));
  for (int part = 0; part < 2; ++part) {
    std::span<std::uint8_t> at(image.data() + root + (4 + part) * 32, 32);
    at[0] = static_cast<std::uint8_t>(part == 0 ? 0x42 : 0x01);
    at[1] = 'r';
    at[11] = attr::longName;
    at[13] = sum;
  }
  Opened o(image);
  ASSERT_EQ(o.writer->commit(Change::deleteFile({}, "README.TXT")), WriteStatus::ok);
  ASSERT_TRUE(o.writer->finish());
  for (int slot = 4; slot < 7; ++slot) EXPECT_EQ(image[root + slot * 32], kDeletedEntry) << slot;
  EXPECT_EQ(image[root + 3 * 32], 'O');
}

struct Damage {
  const char* what;
  void (*apply)(Bytes& image, const Geometry& g, const Entry& inner, const Entry& keep);
  Refusal refusal;
  const char* problem;
};
std::ostream& operator<<(std::ostream& out, const Damage& d) { return out << d.what; }

void setCell(Bytes& image, const Geometry& g, std::uint32_t cluster, std::uint16_t value) {
  for (std::uint32_t copy = 0; copy < g.fatCount; ++copy)
    setFatCell(std::span(image).subspan((g.firstFatSector() + copy * std::size_t{g.sectorsPerFat}) * 512), g.isFat12(),
               cluster, value);
}

class DamagedVolumesToWrite : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedVolumesToWrite, AreRefusedAndNamed) {
  Bytes image = bareFat16();
  Entry inner, keep;
  {
    MemoryStore store(image);
    Volume::Opened v = Volume::open(store);
    ASSERT_EQ(v.volume->find(Path{"SUB"}, "INNER.DAT", inner), Status::ok);
    ASSERT_EQ(v.volume->find(Path{"SUB"}, "KEEP.TXT", keep), Status::ok);
    GetParam().apply(image, v.volume->geometry(), inner, keep);
  }
  MemoryStore memory(image);
  DeferredStore store(memory);
  Volume::Opened v = Volume::open(store);
  ASSERT_EQ(v.status, Status::ok);
  const VolumeWriter::Opened w = VolumeWriter::open(*v.volume, store);
  EXPECT_EQ(w.refusal, GetParam().refusal);
  EXPECT_EQ(w.problem, GetParam().problem);
  EXPECT_FALSE(w.writer.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedVolumesToWrite,
    ::testing::Values(
        Damage{"chain_into_a_free_cluster",
               [](Bytes& i, const Geometry& g, const Entry& e, const Entry&) { setCell(i, g, e.firstCluster + 3, 0); },
               Refusal::damaged, "the cluster chain of \\SUB\\INNER.DAT runs into a free cluster"},
        Damage{"chain_that_loops",
               [](Bytes& i, const Geometry& g, const Entry& e, const Entry&) {
                 setCell(i, g, e.firstCluster + 5, static_cast<std::uint16_t>(e.firstCluster + 1));
               },
               Refusal::damaged, "the cluster chain of \\SUB\\INNER.DAT loops"},
        Damage{"chain_into_a_bad_cluster",
               [](Bytes& i, const Geometry& g, const Entry& e, const Entry&) { setCell(i, g, e.firstCluster, 0xFFF7); },
               Refusal::damaged, "the cluster chain of \\SUB\\INNER.DAT runs into a bad cluster"},
        Damage{"chain_past_the_last_cluster",
               [](Bytes& i, const Geometry& g, const Entry& e, const Entry&) { setCell(i, g, e.firstCluster, 0xFFF0); },
               Refusal::damaged, "the cluster chain of \\SUB\\INNER.DAT leads past the last cluster"},
        Damage{"chain_shorter_than_its_file",
               [](Bytes& i, const Geometry& g, const Entry& e, const Entry&) { setCell(i, g, e.firstCluster, 0xFFFF); },
               Refusal::damaged, "the cluster chain of \\SUB\\INNER.DAT is shorter than the file"},
        Damage{"two_files_on_one_chain",
               [](Bytes& i, const Geometry& g, const Entry& e, const Entry& k) {
                 setCell(i, g, k.firstCluster, static_cast<std::uint16_t>(e.firstCluster + 2));
               },
               Refusal::damaged,
               "the cluster chain of \\SUB\\KEEP.TXT runs into clusters of another file or directory"},
        Damage{"two_entries_of_one_name",
               [](Bytes& i, const Geometry&, const Entry&, const Entry&) {
                 const std::string keep = "KEEP    TXT", inner = "INNER   DAT";
                 const auto at = std::search(i.begin(), i.end(), keep.begin(), keep.end());
                 ASSERT_NE(at, i.end());
                 std::copy(inner.begin(), inner.end(), at);
               },
               Refusal::damaged, "the directory \\SUB holds two entries named INNER.DAT"},
        Damage{"image_cut_short",
               [](Bytes& i, const Geometry&, const Entry&, const Entry&) { i.resize(i.size() - 512); },
               Refusal::truncated, "its boot sector makes the volume 4194304 bytes long, but only 4193792 are there"}),
    [](const auto& info) { return std::string(info.param.what); });

// The changes of the moments below: a new directory, new files, a file
// replaced, one deleted, a directory grown past its first cluster, an
// empty directory removed.
bool changeEverything(VolumeWriter& w) {
  // SUB filled to the end of its last cluster: no entry there marks its
  // end any more, and the cluster it grows by shows as soon as it is
  // chained.
  std::vector<Entry> sub;
  w.volume().list(Path{"SUB"}, sub);
  const std::size_t perCluster = w.volume().geometry().clusterBytes() / 32;
  std::vector<Change> fill;
  for (std::size_t used = sub.size() + 2; used % perCluster != 0; ++used)
    fill.push_back(put(w, {"SUB"}, "FILL" + std::to_string(used) + ".DAT", {}));
  w.commit(fill);
  w.commit(Change::makeDirectory({}, "QV", kStamp));
  std::vector<Change> batch;
  batch.push_back(put(w, {"QV"}, "NEW.EXE", test::patterned(30000, 20)));
  batch.push_back(put(w, {}, "README.TXT", test::patterned(5000, 21)));
  batch.push_back(Change::deleteFile({}, "OLD.DAT"));
  w.commit(batch);
  std::vector<Change> many;
  for (int i = 0; i < 20; ++i)
    many.push_back(put(w, {"SUB"}, "F" + std::to_string(i) + ".DAT", test::patterned(700, i)));
  w.commit(many);
  w.commit(Change::removeDirectory({}, "EMPTY"));
  return w.finish();
}

// Every earlier file whole (or, for the one replaced, whole in one of its
// two forms; for the one deleted, whole or gone), every new one whole or
// not there, and the volume sound enough to be written again.
void expectSound(Bytes image, const std::string& moment) {
  SCOPED_TRACE(moment);
  MemoryStore memory(image);
  DeferredStore store(memory);
  const ImageLayout layout = findVolume(store);
  Volume::Opened v = Volume::open(store, layout.extent);
  ASSERT_EQ(v.status, Status::ok);
  Volume& volume = *v.volume;
  const VolumeWriter::Opened w = VolumeWriter::open(volume, store);
  EXPECT_EQ(w.refusal, Refusal::none) << w.problem;
  for (const auto& [dir, name, bytes] : earlierFiles()) {
    const std::optional<Bytes> now = readBack(volume, dir, name);
    if (name == "README.TXT") {
      EXPECT_TRUE(now == bytes || now == test::patterned(5000, 21)) << name;
    } else if (name == "OLD.DAT") {
      EXPECT_TRUE(!now || now == bytes) << name;
    } else {
      EXPECT_EQ(now, bytes) << name;
    }
  }
  const std::optional<Bytes> made = readBack(volume, {"QV"}, "NEW.EXE");
  EXPECT_TRUE(!made || made == test::patterned(30000, 20));
  for (int i = 0; i < 20; ++i) {
    const std::optional<Bytes> f = readBack(volume, {"SUB"}, "F" + std::to_string(i) + ".DAT");
    EXPECT_TRUE(!f || f == test::patterned(700, i)) << i;
  }
}

class StoppedVolumeWriters : public ::testing::TestWithParam<Volumes> {};

TEST_P(StoppedVolumeWriters, LeaveEveryEarlierFileWholeAfterAnyWrite) {
  const Bytes start = GetParam().make();
  std::size_t writes = 0;
  {
    Bytes image = start;
    test::StoppingStore store(image, SIZE_MAX);
    Opened o(image, &store);
    EXPECT_TRUE(changeEverything(*o.writer));
    writes = store.writes();
  }
  ASSERT_GT(writes, 10u);
  MemoryStore startStore(*const_cast<Bytes*>(&start));
  const Extent extent = findVolume(startStore).extent;
  for (std::size_t limit = 0; limit <= writes; ++limit) {
    Bytes image = start;
    {
      test::StoppingStore store(image, limit);
      Opened o(image, &store);
      // A writer stopped (before its last flush at the latest) says so.
      EXPECT_FALSE(changeEverything(*o.writer)) << limit;
    }
    const std::string moment = "stopped after " + std::to_string(limit) + " of " + std::to_string(writes) + " writes";
    expectSound(image, moment);
    expectSound(withSecondFatFirst(image, extent), moment + ", read by its second FAT");
  }
}

TEST_P(StoppedVolumeWriters, LeaveEveryEarlierFileWholeAfterAPowerCut) {
  const Bytes start = GetParam().make();
  Bytes image = start;
  test::JournalStore journal(image);
  {
    Opened o(image, &journal);
    changeEverything(*o.writer);
  }
  std::mt19937 random(24);
  for (std::size_t epoch = 0; epoch < journal.epochs(); ++epoch)
    for (int round = 0; round < 12; ++round)
      expectSound(journal.cut(start, epoch, random),
                  "cut after flush " + std::to_string(epoch) + ", round " + std::to_string(round));
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedVolumeWriters,
                         ::testing::Values(Volumes{"FAT12_diskette", diskette},
                                           Volumes{"FAT16_partitioned", partitionedFat16},
                                           Volumes{"FAT16_of_512_byte_clusters", smallClusters}),
                         [](const auto& info) { return std::string(info.param.what); });

// Only the FATs, the root directory and the data area are written: the
// partition table, the boot sector and the sectors around the partition
// keep their bytes.
TEST(VolumeWriter, WritesNothingOutsideTheFatsTheRootAndTheData) {
  const Bytes start = partitionedFat16();
  Bytes image = start;
  test::JournalStore journal(image);
  Extent extent;
  {
    Opened o(image, &journal);
    extent = o.extent;
    changeEverything(*o.writer);
  }
  journal.expectWritesWithin(extent.offset + 512, extent.offset + extent.length);
  EXPECT_TRUE(
      std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(extent.offset + 512), start.begin()));
  EXPECT_TRUE(std::equal(image.begin() + static_cast<std::ptrdiff_t>(extent.offset + extent.length), image.end(),
                         start.begin() + static_cast<std::ptrdiff_t>(extent.offset + extent.length)));
}

}  // namespace
}  // namespace qv::fat
