// The writer on the volumes people make with sfdisk, mkfs.fat and mtools,
// held against those tools: after the writes fsck.fat finds nothing, mtools
// reads every directory and file as the reader does, the earlier files
// keep their bytes; stopped at moments spread over the writes, fsck.fat
// finds nothing but lost clusters and FATs that differ in them.
#include <gtest/gtest.h>

#include <sstream>

#include "disks/fat/fat_deferred_store.h"
#include "disks/fat/fat_partition.h"
#include "disks/fat/fat_volume_writer.h"
#include "tests/disks/fat/fat_mtools_compare.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/disks/fat/fat_test_volumes.h"
#include "tests/support/temp_drive.h"

namespace qv::fat {
namespace {

using test::Bytes;
using test::mtools;
using test::quoted;
using namespace test_mtools;
using Path = std::vector<std::string>;

constexpr std::uint64_t kMiB = 1024 * 1024;
// DOS packs the date as years since 1980, month and day, and the time as hours, minutes and
// two-second steps. So this is 2024-03-14 (1980 + 44) at 9:26:52 (26 * 2 seconds), which the mdir
// check of the first test expects.
constexpr DosStamp kStamp{static_cast<std::uint16_t>((44 << 9) | (3 << 5) | 14),
                          static_cast<std::uint16_t>((9 << 11) | (26 << 5) | 26)};

struct Made {
  const char* what;
  std::uint32_t sectors;  // of the volume
  std::uint32_t start;    // of the partition, in sectors
  const char* type;       // of the partition; empty for a bare volume
  const char* mkfs;
};
// gtest prints a parameter through this operator, so a failure names the volume instead of dumping
// the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Made& m) { return out << m.what; }

// The image, made as users make it, with the files of fillWithMtools.
std::string makeImage(const test::TempFolder& tmp, const Made& m) {
  const std::string image = (tmp / "hd.img").string();
  // The extra MiB lies behind the volume, so the first test has bytes there to find unchanged. The
  // sum is widened to 64 bits before it becomes bytes.
  std::filesystem::resize_file(tmp.file("hd.img", ""), (std::uint64_t{m.start} + m.sectors) * 512 + kMiB);
  if (*m.type) {
    const std::string table =
        "start=" + std::to_string(m.start) + ", size=" + std::to_string(m.sectors) + ", type=" + m.type;
    // The \n stays an escape inside the shell's single quotes and printf turns it into the line
    // break that sfdisk's script needs.
    EXPECT_EQ(test::run("printf 'label: dos\\n" + table + "\\n' | sfdisk -q " + quoted(image)).status, 0);
  }
  // mkfs.fat takes --offset in sectors but the size in blocks of 1024 bytes, hence the half: 65536
  // sectors are 32768 blocks, 32 MiB.
  mtools("mkfs.fat " + std::string(m.mkfs) + " --offset " + std::to_string(m.start) + " " + quoted(image) + " " +
         std::to_string(m.sectors / 2));
  // mtools wants the offset after @@ in bytes: a partition at sector 63 becomes @@32256, a bare
  // volume @@0.
  const std::string dos = image + "@@" + std::to_string(std::uint64_t{m.start} * 512);
  fillWithMtools(tmp, dos, 300000);
  return dos;
}

FileData dataOf(VolumeWriter& w, const Bytes& bytes) {
  FileData data = w.newFile();
  data.write(bytes);
  return data;
}

// What an installation does to a disk, and a little more.
void install(VolumeWriter& w) {
  w.commit(Change::makeDirectory({}, "QV", kStamp));
  std::vector<Change> batch;
  // One commit carries fourteen puts and two deletions, so a stop can fall in the middle of a
  // mixed batch.
  batch.push_back(Change::putFile({"QV"}, "QUENVIS1.EXE", dataOf(w, test::patterned(900000, 40)), kStamp));
  // Sizes run from 0 bytes (FILE0.DAT) to 9900 (FILE11.DAT), so an empty file is among them.
  for (int i = 0; i < 12; ++i)
    batch.push_back(
        Change::putFile({"QV"}, "FILE" + std::to_string(i) + ".DAT", dataOf(w, test::patterned(i * 900, i)), kStamp));
  // Replaces an F1.BIN that is already there; both tests therefore treat this name apart from the
  // untouched files.
  batch.push_back(Change::putFile({}, "F1.BIN", dataOf(w, test::patterned(7000, 41)), kStamp));
  batch.push_back(Change::deleteFile({}, "LONGFI~1.TXT"));
  batch.push_back(Change::deleteFile({}, "FRAG.BIN"));
  w.commit(batch);
  // Made and removed again, so the directory adds nothing to the file counts checked later.
  w.commit(Change::makeDirectory({"SUB"}, "GONE", kStamp));
  w.commit(Change::removeDirectory({"SUB"}, "GONE"));
  w.commit(Change::putFile({"SUB", "DEEP"}, "NEW.TXT", dataOf(w, test::patterned(10, 42)), kStamp));
  w.finish();
}

// Every file of the volume (paths from the root) with its bytes.
void everyFile(Volume& v, const Path& dir, std::map<std::string, Bytes>& files) {
  std::vector<Entry> entries;
  ASSERT_EQ(v.list(dir, entries), Status::ok);
  for (const Entry& e : entries) {
    Path sub = dir;
    sub.push_back(e.name);
    if (e.isDirectory()) {
      // Directories are followed without a filter, so the descent relies on list leaving out "."
      // and "..".
      everyFile(v, sub, files);
      continue;
    }
    Status status;
    files[dosPathOf(dir, e.name)] = readWhole(v, dir, e.name, status);
    EXPECT_EQ(status, Status::ok);
  }
}

// The extent is an offset and a length into bytes, not a pointer, so a copied Image stays usable
// by itself.
struct Image {
  Bytes bytes;
  Extent extent;
};

Image load(const std::string& path) {
  Image image{test::readBytes(path), {}};
  MemoryStore store(image.bytes);
  image.extent = findVolume(store).extent;
  return image;
}

// fsck.fat's lines that are neither its banner nor its summary.
std::vector<std::string> fsckFindings(const std::string& path) {
  const test::CommandResult r = test::run("fsck.fat -n " + quoted(path));
  std::vector<std::string> findings;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    // The summary line starts with the path as it was passed in, so the path given to fsck.fat and
    // the one compared here must be the same string.
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line.rfind(path + ":", 0) == 0) continue;
    findings.push_back(line);
  }
  // With no findings the exit status must be 0 too, so a run that failed without a telling line
  // does not pass as a good volume. With findings the caller judges the lines.
  if (findings.empty()) {
    EXPECT_EQ(r.status, 0) << r.output;
  }
  return findings;
}

// fsck.fat reads the partition of a partitioned image at its offset only
// as a file of its own.
std::string volumeFile(const test::TempFolder& tmp, const Image& image, const std::string& name) {
  const std::string path = (tmp / name).string();
  // The length is cut to what the image holds, since a subspan past the end is undefined.
  test::writeBytes(
      path, std::span(image.bytes)
                .subspan(image.extent.offset,
                         std::min<std::uint64_t>(image.extent.length, image.bytes.size() - image.extent.offset)));
  return path;
}

class ToolsVolumesWritten : public ::testing::TestWithParam<Made> {};

TEST_P(ToolsVolumesWritten, ReadAsTheToolsReadThemAndCheckClean) {
  if (!test::haveProgram("fsck.fat") || !test::haveProgram("mcopy")) GTEST_SKIP() << "no dosfstools or mtools";
  test::TempFolder tmp;
  const std::string dos = makeImage(tmp, GetParam());
  const std::string path = (tmp / "hd.img").string();
  Image image = load(path);
  const Bytes before = image.bytes;
  std::map<std::string, Bytes> earlier;
  {
    MemoryStore memory(image.bytes);
    DeferredStore store(memory);
    Volume::Opened v = Volume::open(store, image.extent);
    everyFile(*v.volume, {}, earlier);
    VolumeWriter::Opened w = VolumeWriter::open(*v.volume, store);
    ASSERT_EQ(w.refusal, Refusal::none) << w.problem;
    install(*w.writer);
  }
  // mtools reads hd.img, which until here still holds the state before the installation.
  test::writeBytes(path, image.bytes);
  EXPECT_EQ(fsckFindings(volumeFile(tmp, image, "volume.img")), std::vector<std::string>{});

  // A new store and volume over the plain bytes, so the checks see what reached the image and
  // nothing the deferred store held.
  MemoryStore store(image.bytes);
  Volume::Opened v = Volume::open(store, image.extent);
  // Twelve files from before, less the two deleted, plus thirteen in QV and NEW.TXT: 24. The new
  // F1.BIN takes the old one's place and does not count.
  EXPECT_EQ(compareWithMtools(*v.volume, dos), 12 - 2 + 13 + 1);
  std::map<std::string, Bytes> now;
  everyFile(*v.volume, {}, now);
  for (const auto& [name, bytes] : earlier) {
    if (name == "::/F1.BIN" || name == "::/LONGFI~1.TXT" || name == "::/FRAG.BIN") continue;
    EXPECT_EQ(now[name], bytes) << name;
  }
  EXPECT_EQ(now["::/F1.BIN"], test::patterned(7000, 41));
  EXPECT_EQ(now.count("::/LONGFI~1.TXT"), 0u);
  // mtools shows the new entries with their stamp and no long name left
  // of the deleted file.
  const std::vector<Listed> qv = mdirListing(dos, {"QV"});
  ASSERT_EQ(qv.size(), 13u);
  EXPECT_EQ(qv[0], (Listed{"QUENVIS1.EXE", false, 900000, "2024-03-14", "9:26"}));
  EXPECT_EQ(mtools("mdir -a -i " + quoted(dos) + " ::/").find("LongFileName"), std::string::npos);
  // Nothing outside the volume changed.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(image.extent.offset + 512),
                         image.bytes.begin()));
  // The end comes from the volume's own geometry, so the spare MiB of makeImage falls in the
  // compared tail.
  const std::uint64_t end = image.extent.offset + v.volume->geometry().totalBytes();
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(end), before.end(),
                         image.bytes.begin() + static_cast<std::ptrdiff_t>(end)));
}

// Stopped after a write, at moments spread over the installation.
TEST_P(ToolsVolumesWritten, StoppedAnywhereLeaveOnlyLostClusters) {
  if (!test::haveProgram("fsck.fat") || !test::haveProgram("mcopy")) GTEST_SKIP() << "no dosfstools or mtools";
  test::TempFolder tmp;
  makeImage(tmp, GetParam());
  const Image start = load((tmp / "hd.img").string());
  std::map<std::string, Bytes> earlier;
  std::size_t writes = 0;
  {
    Image image = start;
    // A full run without a limit counts the writes that come through the deferred store; the stops
    // below are spread over that number.
    test::StoppingStore stopping(image.bytes, SIZE_MAX);
    DeferredStore store(stopping);
    Volume::Opened v = Volume::open(store, image.extent);
    everyFile(*v.volume, {}, earlier);
    VolumeWriter::Opened w = VolumeWriter::open(*v.volume, store);
    ASSERT_EQ(w.refusal, Refusal::none) << w.problem;
    install(*w.writer);
    writes = stopping.writes();
  }
  const std::size_t moments = 12;
  for (std::size_t m = 0; m < moments; ++m) {
    // m % 3 shifts the stops off an even grid. With 120 writes they would fall at 0, 11, 22, 30,
    // 41, 52 and so on up to 112.
    const std::size_t limit = writes * m / moments + m % 3;
    SCOPED_TRACE("stopped after " + std::to_string(limit) + " of " + std::to_string(writes) + " writes");
    // Each stop starts from a fresh copy of the image, so no run sees what an earlier one left.
    Image image = start;
    {
      test::StoppingStore stopping(image.bytes, limit);
      DeferredStore store(stopping);
      Volume::Opened v = Volume::open(store, image.extent);
      VolumeWriter::Opened w = VolumeWriter::open(*v.volume, store);
      ASSERT_EQ(w.refusal, Refusal::none) << w.problem;
      install(*w.writer);
    }
    for (const std::string& finding : fsckFindings(volumeFile(tmp, image, "volume.img"))) {
      // The text is matched without a plural ending, so one lost cluster and several both pass.
      const bool lost = finding.rfind("Reclaimed ", 0) == 0 && finding.find(" unused cluster") != std::string::npos;
      const bool fatsDiffer = finding == "FATs differ but appear to be intact." || finding == "  Using first FAT.";
      EXPECT_TRUE(lost || fatsDiffer || finding == "Leaving filesystem unchanged.") << finding;
    }
    MemoryStore store(image.bytes);
    Volume::Opened v = Volume::open(store, image.extent);
    std::map<std::string, Bytes> now;
    everyFile(*v.volume, {}, now);
    for (const auto& [name, bytes] : earlier) {
      if (name == "::/F1.BIN") {
        // A replaced file must hold its old bytes or its new ones in full, never a mixture or a
        // part.
        EXPECT_TRUE(now[name] == bytes || now[name] == test::patterned(7000, 41));
      } else if (now.count(name) || (name != "::/LONGFI~1.TXT" && name != "::/FRAG.BIN")) {
        EXPECT_EQ(now[name], bytes) << name;
      }
    }
  }
}

// The rows vary FAT width, cluster size and place on the disk. gtest uses the names in the test
// names, so they may hold only letters, digits and underscores, and no two may be alike.
INSTANTIATE_TEST_SUITE_P(Table, ToolsVolumesWritten,
                         ::testing::Values(Made{"FAT16_partition_of_32_MiB", 65536, 2048, "6", "-F 16"},
                                           Made{"FAT12_partition_at_sector_63", 16002, 63, "1", "-F 12 -s 8"},
                                           Made{"FAT16_bare_of_64_MiB_8_KB_clusters", 131072, 0, "", "-F 16 -s 16"},
                                           Made{"FAT12_bare_of_4_MiB", 8192, 0, "", "-F 12 -s 4"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qv::fat
