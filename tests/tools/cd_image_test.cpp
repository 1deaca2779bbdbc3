// qv-mkdist's CD layout: one CD image that isoinfo, xorriso and the
// emulator read back file for file as the one-folder layout, the same bytes
// for the same tree and date, and the mount line for the emulator.
#include <map>
#include <sstream>

#include "tests/tools/tools_fixture.h"
#include "tools/disk_images.h"

namespace qv::test {
namespace {

const std::string kMkdist = QV_MKDIST_BINARY;
const fs::path kSample = fs::path(QV_SOURCE_DIR) / "sample/app";

bool have(const std::string& program) {
  return runProgram({"sh", "-c", "command -v " + program + " >/dev/null"}, fs::current_path(), nullptr) == 0;
}

std::string output(const std::vector<std::string>& argv, const fs::path& in, const std::string& prefix = "") {
  std::string out;
  EXPECT_EQ(runProgram(argv, in, &out, prefix), 0) << argv[0] << "\n" << out;
  return out;
}

// isoinfo's names of the root and their sizes, the versions dropped.
std::map<std::string, std::uint64_t> isoinfoRoot(const fs::path& image, const fs::path& in) {
  std::istringstream lines(output({"isoinfo", "-l", "-i", image.string()}, in, "TZ=UTC"));
  std::map<std::string, std::uint64_t> names;
  for (std::string line; std::getline(lines, line);) {
    const auto close = line.find(']');
    if (line.empty() || line[0] != '-' || close == std::string::npos) continue;
    std::istringstream fields(line.substr(10));
    std::string links, owner, group;
    std::uint64_t size = 0;
    fields >> links >> owner >> group >> size;
    std::string name = line.substr(close + 3, line.find(';') - close - 3);
    if (name.back() == '.') name.pop_back();
    names[name] = size;
  }
  return names;
}

TEST(MkdistIso, IsoinfoAndXorrisoReadBackTheOneFolderLayout) {
  if (!have("isoinfo") || !have("xorriso")) GTEST_SKIP() << "isoinfo and xorriso are needed";
  TempFolder t;
  output({kMkdist, "--layout", "single", kSample.string(), "folder"}, t.path());
  output({kMkdist, "--layout", "iso", "--mounts-snippet", "cd.conf", kSample.string(), "cd"}, t.path(),
         "SOURCE_DATE_EPOCH=1700000000");
  EXPECT_EQ(namesIn(t / "cd"), (std::vector<std::string>{"QV.ISO"}));
  const fs::path image = t / "cd/QV.ISO";
  const std::vector<std::string> names = namesIn(t / "folder");
  std::map<std::string, std::uint64_t> expected;
  for (const std::string& name : names) expected[name] = fs::file_size(t / "folder" / name);
  EXPECT_EQ(isoinfoRoot(image, t.path()), expected);
  for (const std::string& name : names) {
    const std::string identifier = "/" + name + (name.find('.') == std::string::npos ? ".;1" : ";1");
    std::string bytes;
    EXPECT_EQ(runProgram({"isoinfo", "-i", image.string(), "-x", identifier}, t.path(), &bytes), 0);
    EXPECT_EQ(bytes, readText(t / "folder" / name)) << name;
  }
  // The label and the date of SOURCE_DATE_EPOCH (2023-11-14 22:13:20 UTC).
  const std::string info = output({"isoinfo", "-d", "-i", image.string()}, t.path());
  EXPECT_NE(info.find("Volume id: QV CD\n"), std::string::npos) << info;
  EXPECT_NE(output({"isoinfo", "-l", "-i", image.string()}, t.path(), "TZ=UTC").find("Nov 14 2023"), std::string::npos);

  // xorriso takes each file out as it went in.
  fs::create_directories(t / "x");
  output({"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", "/", (t / "x").string()}, t.path());
  for (const std::string& name : names) EXPECT_EQ(readText(t / "x" / name), readText(t / "folder" / name)) << name;

  EXPECT_EQ(readText(t / "cd.conf"), tools::cdMountsSnippet());
  EXPECT_NE(readText(t / "cd.conf").find("\n[autoexec]\nimgmount d QV.ISO -t iso\n"), std::string::npos);
}

// The emulator mounts the image as its CD-ROM drive, lists it with DIR and
// copies every file out of it whole.
TEST(MkdistIso, TheEmulatorReadsTheImage) {
  if (!have("dosbox")) GTEST_SKIP() << "dosbox is needed";
  TempFolder t;
  output({kMkdist, "--layout", "iso", kSample.string(), "cd"}, t.path());
  output({kMkdist, "--layout", "single", kSample.string(), "folder"}, t.path());
  fs::create_directories(t / "emu");
  writeText(t / "emu.conf", "[autoexec]\nmount c \"" + (t / "emu").string() + "\"\nimgmount d \"" +
                                (t / "cd/QV.ISO").string() + "\" -t iso\nd:\ndir >c:\\dir.txt\ncopy *.* c:\\\nexit\n");
  std::string out;
  runProgram({"timeout", "60", "dosbox", "-conf", (t / "emu.conf").string(), "-noconsole"}, t.path(), &out,
             "HOME='" + t.path().string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
  const std::string dir = readText(t / "emu/DIR.TXT");
  for (const std::string& name : namesIn(t / "folder")) {
    const auto dot = name.find('.');
    std::string shown = name.substr(0, dot);
    shown.resize(9, ' ');
    if (dot != std::string::npos) shown += name.substr(dot + 1);
    EXPECT_NE(dir.find("\n" + shown + " "), std::string::npos) << shown << " is not in\n" << dir;
    EXPECT_EQ(readText(t / "emu" / name), readText(t / "folder" / name)) << name;
  }
}

// One tree, one date: the same image, byte for byte, whatever the files'
// own times; without SOURCE_DATE_EPOCH the tree's newest file dates it. An
// existing output keeps its other files; QV.ISO is replaced whole.
TEST(MkdistIso, SameTreeAndDateGiveTheSameImage) {
  TempFolder t;
  output({kMkdist, "--layout", "iso", kSample.string(), "one"}, t.path(), "SOURCE_DATE_EPOCH=1700000000");
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  fs::last_write_time(t / "tree/QV_READ.ME", fs::file_time_type::clock::now() - std::chrono::hours(1000));
  writeText(t / "two/OTHER.TXT", "kept");
  writeText(t / "two/QV.ISO", "an older image");
  output({kMkdist, "--layout", "iso", "tree", "two"}, t.path(), "SOURCE_DATE_EPOCH=1700000000");
  EXPECT_EQ(readBytes(t / "one/QV.ISO"), readBytes(t / "two/QV.ISO"));
  EXPECT_EQ(readText(t / "two/OTHER.TXT"), "kept");
  EXPECT_EQ(namesIn(t / "two"), (std::vector<std::string>{"OTHER.TXT", "QV.ISO"}));

  for (const auto& e : fs::recursive_directory_iterator(t / "tree"))
    ASSERT_EQ(runProgram({"touch", "-h", "-d", "@1000000000", e.path().string()}, t.path(), nullptr), 0);
  ASSERT_EQ(runProgram({"touch", "-d", "@1000086400", "tree/QUENVIS2/FOXPRO1.OVL"}, t.path(), nullptr), 0);
  output({kMkdist, "--layout", "iso", "tree", "three"}, t.path());
  output({kMkdist, "--layout", "iso", "tree", "four"}, t.path(), "SOURCE_DATE_EPOCH=1000086400");
  EXPECT_EQ(readBytes(t / "three/QV.ISO"), readBytes(t / "four/QV.ISO"));
  EXPECT_NE(readBytes(t / "three/QV.ISO"), readBytes(t / "one/QV.ISO"));

  std::string out;
  EXPECT_EQ(runProgram({kMkdist, "--layout", "iso", "tree", "five"}, t.path(), &out, "SOURCE_DATE_EPOCH=soon"), 1);
  EXPECT_NE(out.find("qv-mkdist: SOURCE_DATE_EPOCH=soon is not a number of seconds since 1970"), std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(t / "five"));
  // A dry run writes nothing and names the image.
  out = output({kMkdist, "--layout", "iso", "--dry-run", "tree", "six"}, t.path());
  EXPECT_NE(out.find("six/QV.ISO: 9 file(s), "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "six"));
}

}  // namespace
}  // namespace qv::test
