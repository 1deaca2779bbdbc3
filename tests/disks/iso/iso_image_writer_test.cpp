// The CD image writer: what it writes is read back whole by the reader, the
// same description gives the same bytes, and a description it cannot write
// is refused with the name at fault.
#include "disks/iso/iso_image_writer.h"

#include <gtest/gtest.h>

#include "disks/iso/iso_volume.h"
#include "tests/disks/fat/fat_test_bytes.h"

namespace qv::iso {
namespace {

using test::Bytes;

// Files of no byte, one, a whole block, several blocks and more than one
// piece of the writer's, in folders three deep, and a folder of more
// records than a block holds.
ImageSpec sampleSpec() {
  ImageSpec spec;
  spec.volumeId = "QV SAMPLE";
  spec.time = {2024, 2, 29, 23, 59, 58};
  spec.folders = {{"EMPTY"}};
  spec.files.push_back(imageFileOf({}, "README.TXT", test::patterned(5000, 1)));
  spec.files.push_back(imageFileOf({}, "NOTHING.DAT", {}));
  spec.files.push_back(imageFileOf({}, "ONE", test::patterned(1, 2)));
  spec.files.push_back(imageFileOf({}, "BLOCK.BIN", test::patterned(2048, 3)));
  spec.files.push_back(imageFileOf({}, "BIG.DAT", test::patterned(3 * 65536 + 5, 4)));
  spec.files.push_back(imageFileOf({"SUB", "DEEP"}, "X.TXT", test::patterned(10, 5)));
  spec.files.push_back(imageFileOf({"SUB"}, "INNER.DAT", test::patterned(1500, 6)));
  for (int i = 0; i < 100; ++i)
    spec.files.push_back(imageFileOf({"MANY"}, "F" + std::to_string(i) + ".TXT", test::patterned(30, 100 + i)));
  return spec;
}

Bytes readAll(Volume& volume, const Entry& entry) {
  Bytes bytes;
  EXPECT_EQ(volume.readFile(entry,
                            [&](std::span<const std::uint8_t> chunk) {
                              bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                              return true;
                            }),
            Status::ok)
      << entry.name;
  return bytes;
}

TEST(IsoImageWriter, WritesWhatTheReaderReadsBack) {
  const ImageSpec spec = sampleSpec();
  const BuiltImage built = buildImage(spec);
  ASSERT_EQ(built.plan.error, BuildError::none);
  EXPECT_EQ(built.bytes.size(), built.plan.imageBytes);
  EXPECT_EQ(planImage(spec).imageBytes, built.plan.imageBytes);
  test::CheckedSource source(built.bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  Volume& volume = *opened.volume;
  EXPECT_EQ(volume.label(), "QV SAMPLE");
  EXPECT_EQ(std::uint64_t{volume.volumeBlocks()} * 2048, built.bytes.size());

  std::vector<Entry> root;
  ASSERT_EQ(volume.list({}, root), Status::ok);
  std::vector<std::string> names;
  for (const Entry& e : root) names.push_back(e.name + (e.directory ? "\\" : ""));
  // In the order of a directory: by name, then extension.
  EXPECT_EQ(names, (std::vector<std::string>{"BIG.DAT", "BLOCK.BIN", "EMPTY\\", "MANY\\", "NOTHING.DAT", "ONE",
                                             "README.TXT", "SUB\\"}));
  for (const Entry& e : root) EXPECT_EQ(e.recorded, (RecordedTime{2024, 2, 29, 23, 59, 58})) << e.name;

  for (const ImageFile& file : spec.files) {
    Entry entry;
    ASSERT_EQ(volume.find(file.folder, file.name, entry), Status::ok) << file.name;
    Bytes expected(file.size);
    ASSERT_TRUE(file.fill(0, expected));
    EXPECT_EQ(readAll(volume, entry), expected) << file.name;
  }
  std::vector<Entry> entries;
  EXPECT_EQ(volume.list(std::vector<std::string>{"EMPTY"}, entries), Status::ok);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(volume.list(std::vector<std::string>{"MANY"}, entries), Status::ok);
  EXPECT_EQ(entries.size(), 100u);
}

TEST(IsoImageWriter, GivesTheSameBytesForTheSameDescription) {
  const BuiltImage first = buildImage(sampleSpec());
  const BuiltImage second = buildImage(sampleSpec());
  ASSERT_EQ(first.plan.error, BuildError::none);
  EXPECT_EQ(first.bytes, second.bytes);
  // Another time changes the dates alone.
  ImageSpec later = sampleSpec();
  later.time.year = 2025;
  later.time.day = 28;
  const BuiltImage third = buildImage(later);
  ASSERT_EQ(third.bytes.size(), first.bytes.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < first.bytes.size(); ++i) differing += first.bytes[i] != third.bytes[i];
  EXPECT_GT(differing, 0u);
  EXPECT_LT(differing, 600u);
}

TEST(IsoImageWriter, StreamsTheFilesInPieces) {
  ImageSpec spec;
  std::vector<std::pair<std::uint64_t, std::size_t>> asked;
  ImageFile big;
  big.name = "BIG.DAT";
  big.size = 200000;
  big.fill = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
    asked.emplace_back(offset, into.size());
    std::fill(into.begin(), into.end(), 7);
    return true;
  };
  spec.files.push_back(big);
  std::size_t largest = 0;
  std::uint64_t written = 0;
  const ImagePlan plan = writeImage(spec, [&](std::span<const std::uint8_t> piece) {
    largest = std::max(largest, piece.size());
    written += piece.size();
    return true;
  });
  ASSERT_EQ(plan.error, BuildError::none);
  EXPECT_EQ(written, plan.imageBytes);
  EXPECT_LE(largest, 64u * 1024);
  std::uint64_t next = 0;
  for (const auto& [offset, size] : asked) {
    EXPECT_EQ(offset, next);
    next += size;
  }
  EXPECT_EQ(next, 200000u);
}

struct Refusal {
  const char* what;
  std::function<void(ImageSpec&)> change;
  BuildError error;
  std::string detail;
};

TEST(IsoImageWriter, RefusesWhatItCannotWrite) {
  const auto file = [](std::vector<std::string> folder, std::string name) {
    return [=](ImageSpec& s) { s.files.push_back(imageFileOf(folder, name, {1, 2, 3})); };
  };
  const Refusal refusals[] = {
      {"lower case", file({}, "readme.txt"), BuildError::badName, "\\readme.txt"},
      {"name too long", file({}, "LONGFILENAME.TXT"), BuildError::badName, "\\LONGFILENAME.TXT"},
      {"extension too long", file({}, "A.TEXT"), BuildError::badName, "\\A.TEXT"},
      {"no d-character", file({}, "A-B.TXT"), BuildError::badName, "\\A-B.TXT"},
      {"two dots", file({}, "A.B.C"), BuildError::badName, "\\A.B.C"},
      {"folder with an extension", file({"SUB.X"}, "A.TXT"), BuildError::badName, "\\SUB.X"},
      {"folder too deep", file({"A", "B", "C", "D", "E", "F", "G", "H"}, "X.TXT"), BuildError::badName,
       "\\A\\B\\C\\D\\E\\F\\G\\H\\"},
      {"a file twice", file({}, "README.TXT"), BuildError::duplicateName, "\\README.TXT"},
      {"a file where a folder is", file({}, "SUB"), BuildError::duplicateName, "\\SUB"},
      {"a folder where a file is", file({"README.TXT"}, "X"), BuildError::badName, "\\README.TXT"},
      {"a folder where a file without extension is",
       [](ImageSpec& s) {
         s.files.push_back(imageFileOf({}, "NOEXT", {}));
         s.files.push_back(imageFileOf({"NOEXT"}, "X", {}));
       },
       BuildError::duplicateName, "\\NOEXT"},
      {"volume in lower case", [](ImageSpec& s) { s.volumeId = "qv"; }, BuildError::badVolumeId, "qv"},
      {"volume of 33 characters", [](ImageSpec& s) { s.volumeId = std::string(33, 'A'); }, BuildError::badVolumeId,
       std::string(33, 'A')},
      {"a file of 4 GiB",
       [](ImageSpec& s) {
         ImageFile huge;
         huge.name = "HUGE.DAT";
         huge.size = std::uint64_t{1} << 32;
         s.files.push_back(huge);
       },
       BuildError::tooLarge, "\\HUGE.DAT"},
  };
  for (const Refusal& r : refusals) {
    ImageSpec spec;
    spec.files.push_back(imageFileOf({}, "README.TXT", {1}));
    spec.files.push_back(imageFileOf({"SUB"}, "A.TXT", {1}));
    r.change(spec);
    const ImagePlan plan = planImage(spec);
    EXPECT_EQ(plan.error, r.error) << r.what;
    EXPECT_EQ(plan.detail, r.detail) << r.what;
    const BuiltImage built = buildImage(spec);
    EXPECT_EQ(built.plan.error, r.error) << r.what;
    EXPECT_TRUE(built.bytes.empty()) << r.what;
  }
}

TEST(IsoImageWriter, StopsWhenAFileOrTheOutputFails) {
  ImageSpec spec;
  spec.files.push_back(imageFileOf({}, "A.TXT", {1, 2}));
  ImageFile gone;
  gone.name = "GONE.DAT";
  gone.size = 10;
  gone.fill = [](std::uint64_t, std::span<std::uint8_t>) { return false; };
  spec.files.push_back(gone);
  const BuiltImage built = buildImage(spec);
  EXPECT_EQ(built.plan.error, BuildError::fillFailed);
  EXPECT_EQ(built.plan.detail, "\\GONE.DAT");
  EXPECT_TRUE(built.bytes.empty());
  const ImagePlan full = writeImage(spec, [](std::span<const std::uint8_t>) { return false; });
  EXPECT_EQ(full.error, BuildError::writeFailed);
}

}  // namespace
}  // namespace qv::iso
