// The reader against the CD-making programs: images that xorriso and
// genisoimage made of one tree (levels 1 and 2, with Joliet and Rock Ridge
// names beside the ISO 9660 ones or without), read back and compared with
// isoinfo's listing of the ISO 9660 names and with the bytes isoinfo takes
// out of each file.
#include "disks/iso/iso_volume.h"

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "disks/iso/iso_image_writer.h"
#include "disks/iso/iso_names.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/temp_drive.h"

namespace qv::iso {
namespace {

using test::Bytes;

struct Listed {
  std::string identifier;
  bool directory = false;
  std::uint64_t size = 0;
  std::uint32_t block = 0;
  std::string date;  // "Jan  1 2027"
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.identifier << (l.directory ? " <DIR> " : " ") << l.size << " [" << l.block << "] " << l.date;
}

// Every command runs in UTC, so that the dates the makers record and the
// dates isoinfo shows are the same.
std::string utc(const std::string& command) { return "TZ=UTC " + command; }

// isoinfo -l's listing: the entries of each directory by its path
// ("/", "/SUB/"), "." and ".." left out.
std::map<std::string, std::vector<Listed>> isoinfoListing(const std::string& image) {
  const test::CommandResult r = test::run(utc("isoinfo -l -i " + test::quoted(image)));
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::vector<Listed>> listing;
  std::istringstream lines(r.output);
  std::string directory;
  for (std::string line; std::getline(lines, line);) {
    const std::string head = "Directory listing of ";
    if (line.rfind(head, 0) == 0) {
      directory = line.substr(head.size());
      listing[directory];
      continue;
    }
    const auto open = line.find('[');
    const auto close = line.find(']');
    if (directory.empty() || line.size() < 10 || open == std::string::npos || close == std::string::npos) continue;
    // "d---------   0    0    0            2048 Jan  1 2027 [     19 02]  SUB "
    Listed l;
    l.directory = line[0] == 'd';
    std::istringstream fields(line.substr(10, open - 10));
    std::string owner, group, links, month, day, year;
    fields >> links >> owner >> group >> l.size >> month >> day >> year;
    l.date = month + " " + day + " " + year;
    std::istringstream extent(line.substr(open + 1, close - open - 1));
    extent >> l.block;
    l.identifier = line.substr(close + 3);
    if (!l.identifier.empty() && l.identifier.back() == ' ') l.identifier.pop_back();
    if (l.identifier == "." || l.identifier == "..") continue;
    listing[directory].push_back(l);
  }
  return listing;
}

std::string dateOf(const RecordedTime& t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::string(t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : "?") + " " + std::to_string(t.day) + " " +
         std::to_string(t.year);
}

Listed listedOf(const Entry& e) { return {e.identifier, e.directory, e.size, e.block, dateOf(e.recorded)}; }

// The tree every maker gets: empty, one-byte, whole-block and larger
// files, names that are too long, in lower case, with a blank or without
// an extension, folders four deep, an empty folder and a folder of more
// records than one block holds.
void makeTree(const test::TempFolder& tmp) {
  const auto put = [&](const std::string& rel, std::size_t size, unsigned seed) {
    const auto path = tmp / ("tree/" + rel);
    std::filesystem::create_directories(path.parent_path());
    test::writeBytes(path, test::patterned(size, seed));
  };
  put("README.TXT", 5000, 1);
  put("EMPTY.DAT", 0, 2);
  put("ONE.BIN", 1, 3);
  put("BLOCK.BIN", 2048, 4);
  put("BIG.DAT", 300 * 1024 + 7, 5);
  put("noext", 10, 6);
  put("LongFileName.text", 100, 7);
  put("a b.txt", 3, 8);
  put("SUB/INNER.DAT", 1500, 9);
  put("SUB/DEEP/DEEPER/X.TXT", 10, 10);
  std::filesystem::create_directories(tmp / "tree/SUB/EMPTYDIR");
  for (int i = 0; i < 80; ++i) put("MANY/F" + std::to_string(100 + i) + ".TXT", 20, 100 + i);
}

// Compares the directory at `dirs` (DOS names; `isoPath` the same by
// identifiers) and all below it with isoinfo's listing of `image`; the
// number of files.
int compare(Volume& volume, const std::string& image, const std::map<std::string, std::vector<Listed>>& listing,
            std::vector<std::string>& dirs, const std::string& isoPath) {
  std::vector<Entry> entries;
  EXPECT_EQ(volume.list(dirs, entries), Status::ok) << isoPath;
  std::vector<Listed> ours;
  for (const Entry& e : entries) ours.push_back(listedOf(e));
  const auto theirs = listing.find(isoPath);
  EXPECT_NE(theirs, listing.end()) << isoPath;
  if (theirs == listing.end()) return 0;
  EXPECT_EQ(ours, theirs->second) << isoPath;
  int files = 0;
  for (const Entry& e : entries) {
    // What DOS shows: 8.3 and upper case, found again under that name.
    const auto dot = e.name.find('.');
    EXPECT_LE(e.name.substr(0, dot).size(), 8u) << e.name;
    if (dot != std::string::npos) {
      EXPECT_LE(e.name.size() - dot - 1, 3u) << e.name;
    }
    EXPECT_EQ(e.name.find_first_of("abcdefghijklmnopqrstuvwxyz;"), std::string::npos) << e.name;
    Entry found;
    EXPECT_EQ(volume.find(dirs, e.name, found), Status::ok) << e.name;
    EXPECT_EQ(found.identifier, e.identifier);
    if (e.directory) {
      dirs.push_back(e.name);
      files += compare(volume, image, listing, dirs, isoPath + e.identifier + "/");
      dirs.pop_back();
      continue;
    }
    Bytes bytes;
    EXPECT_EQ(volume.readFile(e,
                              [&](std::span<const std::uint8_t> chunk) {
                                bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                                return true;
                              }),
              Status::ok)
        << e.name;
    // isoinfo takes out the files outside MANY (one program a file);
    // MANY's are compared with the tree's own bytes.
    if (dirs.size() == 1 && dirs[0] == "MANY") {
      EXPECT_EQ(bytes, test::patterned(20, static_cast<unsigned>(std::stoi(e.name.substr(1, 3))))) << e.name;
    } else {
      const test::CommandResult x =
          test::run("isoinfo -i " + test::quoted(image) + " -x " + test::quoted(isoPath + e.identifier));
      EXPECT_EQ(x.status, 0);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), x.output) << e.name;
    }
    ++files;
  }
  return files;
}

struct Maker {
  const char* what;
  const char* command;  // IMAGE and TREE are put in
  const char* label;
};

const Maker kMakers[] = {
    {"xorriso_level1", "xorriso -as mkisofs -quiet -iso-level 1 -V XLEVEL1 -o IMAGE TREE", "XLEVEL1"},
    {"xorriso_level2_joliet_rock_ridge", "xorriso -as mkisofs -quiet -iso-level 2 -J -R -V XLEVEL2 -o IMAGE TREE",
     "XLEVEL2"},
    {"genisoimage_level1", "genisoimage -quiet -iso-level 1 -V GLEVEL1 -o IMAGE TREE", "GLEVEL1"},
    {"genisoimage_level2_joliet_rock_ridge", "genisoimage -quiet -iso-level 2 -J -R -V GLEVEL2 -o IMAGE TREE",
     "GLEVEL2"},
    {"genisoimage_rock_ridge_only", "genisoimage -quiet -r -V \"G ROCK\" -o IMAGE TREE", "G ROCK"},
};

std::string substituted(std::string command, const std::string& image, const std::string& tree) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"IMAGE", image}, {"TREE", tree}}) {
    const auto at = command.find(key);
    command.replace(at, key.size(), test::quoted(value));
  }
  return command;
}

class MadeImages : public ::testing::TestWithParam<Maker> {
 protected:
  void SetUp() override {
    if (!test::haveProgram("isoinfo") || !test::haveProgram("xorriso") || !test::haveProgram("genisoimage"))
      GTEST_SKIP() << "xorriso, genisoimage and isoinfo are needed";
    makeTree(tmp_);
    image_ = (tmp_ / "cd.iso").string();
    const test::CommandResult made = test::run(utc(substituted(GetParam().command, image_, (tmp_ / "tree").string())));
    ASSERT_EQ(made.status, 0) << made.output;
    bytes_ = test::readBytes(image_);
  }

  test::TempFolder tmp_;
  std::string image_;
  Bytes bytes_;
};

TEST_P(MadeImages, ReadAsIsoinfoListsTheIso9660Names) {
  MemorySource source(bytes_);
  ASSERT_TRUE(isIso9660(source));
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok) << statusText(opened.status);
  Volume& volume = *opened.volume;
  EXPECT_EQ(volume.label(), GetParam().label);
  EXPECT_EQ(volume.blockSize(), 2048u);
  EXPECT_EQ(std::uint64_t{volume.volumeBlocks()} * 2048, bytes_.size());
  std::vector<std::string> dirs;
  EXPECT_EQ(compare(volume, image_, isoinfoListing(image_), dirs, "/"), 90);
}

TEST_P(MadeImages, ShowNamesAsDos) {
  MemorySource source(bytes_);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<Entry> root;
  ASSERT_EQ(opened.volume->list({}, root), Status::ok);
  std::map<std::string, std::string> names;
  for (const Entry& e : root) names[e.name] = e.identifier;
  // The same in every image: names of 8.3 d-characters, the version gone.
  EXPECT_EQ(names["README.TXT"], "README.TXT;1");
  EXPECT_EQ(names.count("SUB"), 1u);
  EXPECT_EQ(names.count("MANY"), 1u);
  // A name without an extension: "NOEXT.;1" (or "NOEXT;1"), shown NOEXT.
  EXPECT_EQ(names.count("NOEXT"), 1u) << names.begin()->second;
  // Too long a name: cut by the maker at level 1, by DOS at level 2;
  // Joliet's and Rock Ridge's "LongFileName.text" is never what DOS sees.
  EXPECT_EQ(names.count("LONGFILE.TEX"), 1u);
  for (const auto& [name, identifier] : names) EXPECT_EQ(identifier.find("Long"), std::string::npos) << identifier;
}

INSTANTIATE_TEST_SUITE_P(Makers, MadeImages, ::testing::ValuesIn(kMakers),
                         [](const auto& info) { return std::string(info.param.what); });

// Our own writer's images, as the other programs read them.
TEST(WrittenImages, ReadByIsoinfoAndXorrisoAsByTheReader) {
  if (!test::haveProgram("isoinfo") || !test::haveProgram("xorriso")) GTEST_SKIP() << "xorriso and isoinfo are needed";
  ImageSpec spec;
  spec.volumeId = "QV_DIST";
  spec.time = {2024, 12, 31, 23, 59, 59};
  spec.folders = {{"EMPTY"}};
  spec.files.push_back(imageFileOf({}, "README.TXT", test::patterned(5000, 1)));
  spec.files.push_back(imageFileOf({}, "QV_INVOI", test::patterned(700, 2)));
  spec.files.push_back(imageFileOf({}, "NOTHING.DAT", {}));
  spec.files.push_back(imageFileOf({"SUB", "DEEP"}, "X.TXT", test::patterned(3 * 65536 + 1, 3)));
  for (int i = 0; i < 60; ++i)
    spec.files.push_back(imageFileOf({"MANY"}, "F" + std::to_string(100 + i) + ".TXT",
                                     test::patterned(20, static_cast<unsigned>(100 + i))));
  const BuiltImage built = buildImage(spec);
  ASSERT_EQ(built.plan.error, BuildError::none);
  test::TempFolder tmp;
  const std::string image = (tmp / "qv.iso").string();
  test::writeBytes(image, built.bytes);

  MemorySource source(built.bytes);
  Volume::Opened opened = Volume::open(source);
  ASSERT_EQ(opened.status, Status::ok);
  std::vector<std::string> dirs;
  EXPECT_EQ(compare(*opened.volume, image, isoinfoListing(image), dirs, "/"), 64);
  const test::CommandResult d = test::run("isoinfo -d -i " + test::quoted(image));
  EXPECT_NE(d.output.find("Volume id: QV_DIST\n"), std::string::npos) << d.output;

  // xorriso's names are the ISO 9660 names without their versions.
  const test::CommandResult x =
      test::run("xorriso -indev " + test::quoted(image) + " -find / -type f -exec lsdl 2>/dev/null");
  ASSERT_EQ(x.status, 0) << x.output;
  std::map<std::string, std::uint64_t> listed;
  std::istringstream lines(x.output);
  for (std::string line; std::getline(lines, line);) {
    const auto quote = line.find('\'');
    if (line.empty() || line[0] != '-' || quote == std::string::npos) continue;
    std::istringstream fields(line.substr(10));
    std::string links, owner, group;
    std::uint64_t size = 0;
    fields >> links >> owner >> group >> size;
    listed[line.substr(quote + 1, line.size() - quote - 2)] = size;
  }
  std::map<std::string, std::uint64_t> expected;
  for (const ImageFile& f : spec.files) {
    std::string path;
    for (const std::string& folder : f.folder) path += "/" + folder;
    expected[path + "/" + f.name] = f.size;
  }
  EXPECT_EQ(listed, expected);
}

TEST(IsoNames, AreShownAsDos) {
  const std::pair<std::string, std::string> cases[] = {
      {"README.TXT;1", "README.TXT"},
      {"NOEXT.;1", "NOEXT"},
      {"NOEXT;1", "NOEXT"},
      {"SUB", "SUB"},
      {"LONGFILENAME.TEXT;1", "LONGFILE.TEX"},
      {"lower.txt;1", "LOWER.TXT"},
      {"A.B.C;1", "A.B.C"},
      {".TXT;1", ""},
      {"NAME.TX;12", "NAME.TX"},
      {"A_B.TXT", "A_B.TXT"},
      {"\x01\x02.X;1", "\x01\x02.X"},
  };
  for (const auto& [identifier, shown] : cases) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(identifier.data()),
                                              identifier.size());
    EXPECT_EQ(dosNameOf(bytes), shown) << identifier;
  }
}

}  // namespace
}  // namespace qv::iso
