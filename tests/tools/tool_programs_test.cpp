// The built programs as a user runs them: qv-sfx expanding itself where it is
// started, qv-mkdist's options and exit statuses, unzip's view of the result.
#include "tests/tools/tools_fixture.h"
#include "tools/zip_build.h"

namespace qv::test {
namespace {

const std::string kSfx = QV_SFX_BINARY;
const std::string kMkdist = QV_MKDIST_BINARY;
const fs::path kSample = fs::path(QV_SOURCE_DIR) / "sample/app";

bool haveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

TEST(ToolPrograms, SampleDistributionOnDisksExpandsAndRuns) {
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({kMkdist, kSample.string(), (t / "dist").string()}, t.path(), &out), 0) << out;
  EXPECT_NE(out.find("QUENVIS1.EXE"), std::string::npos) << out;
  // Each archive expands in the folder it is started from, by any name.
  fs::create_directory(t / "QV");
  for (const char* a : {"DISK3/QUENVIS3.EXE", "DISK2/QUENVIS2.EXE", "DISK1/QUENVIS1.EXE", "DISK3/MANUALS.EXE"}) {
    fs::path copy = t / "QV" / fs::path(a).filename();
    fs::copy_file(t / "dist" / a, copy);
    ASSERT_EQ(runProgram({copy.string()}, t / "QV", &out), 0) << a << out;
    EXPECT_NE(out.find("file(s) expanded"), std::string::npos) << out;
    if (haveUnzip()) {
      std::string test;
      EXPECT_EQ(runProgram({"unzip", "-t", copy.string()}, t.path(), &test), 0) << test;
      EXPECT_EQ(test.find("warning"), std::string::npos) << test;
      EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    }
    fs::remove(copy);
  }
  EXPECT_TRUE(fs::exists(t / "QV/QVCONVRT.FXP"));
  EXPECT_TRUE(fs::exists(t / "QV/FOXPRORT.EXE"));
  EXPECT_TRUE(fs::exists(t / "QV/QVMANUAL.DOC"));
  ASSERT_TRUE(isExecutable(t / "QV/QV.BAT"));
  ASSERT_EQ(runProgram({"./QV.BAT"}, t / "QV", &out), 0);
  EXPECT_EQ(out.rfind("Quennoral Vistrak 4.0 (sample edition)\n", 0), 0u) << out;
}

TEST(ToolPrograms, SameTreeGivesByteIdenticalDistributions) {
  TempFolder t;
  ASSERT_EQ(runProgram({kMkdist, "--layout", "single", kSample.string(), "one"}, t.path(), nullptr), 0);
  ASSERT_EQ(runProgram({kMkdist, "--layout", "single", kSample.string(), "two"}, t.path(), nullptr), 0);
  for (const auto& e : fs::directory_iterator(t / "one")) {
    EXPECT_EQ(readBytes(e.path()), readBytes(t / "two" / e.path().filename())) << e.path().filename();
  }
  EXPECT_EQ(namesIn(t / "one"), namesIn(t / "two"));
}

TEST(ToolPrograms, MkdistExitStatuses) {
  TempFolder t;
  std::string out;
  EXPECT_EQ(runProgram({kMkdist, "--help"}, t.path(), &out), 0);
  EXPECT_NE(out.find("--capacity"), std::string::npos);
  EXPECT_EQ(runProgram({kMkdist}, t.path(), &out), 2);
  EXPECT_EQ(runProgram({kMkdist, "--layout", "round", "a", "b"}, t.path(), &out), 2);
  EXPECT_EQ(runProgram({kMkdist, "--capacity", "lots", "a", "b"}, t.path(), &out), 2);
  EXPECT_EQ(runProgram({kMkdist, "--frobnicate", "a", "b"}, t.path(), &out), 2);
  // A refusal: the capacity names the disk; nothing is written.
  EXPECT_EQ(runProgram({kMkdist, "--capacity", "1000", kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("qv-mkdist: disk 1 needs "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "out"));
  EXPECT_EQ(runProgram({kMkdist, "--stub", "/nonexistent/stub", kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("cannot read the stub"), std::string::npos) << out;
}

TEST(ToolPrograms, InstalledMkdistFindsTheStubBesideIt) {
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({"cmake", "--install", QV_BINARY_DIR, "--prefix", (t / "usr").string()}, t.path(), &out), 0)
      << out;
  for (const char* page : {"qv-install.1", "qv-mkdist.1", "qv-sfx.1"}) {
    EXPECT_TRUE(fs::exists(t / "usr/share/man/man1" / page)) << page;
  }
  for (const char* program : {"qv-install", "qv-mkdist", "qv-sfx"}) {
    ASSERT_TRUE(fs::is_regular_file(t / "usr/bin" / program)) << program;
    EXPECT_TRUE(isExecutable(t / "usr/bin" / program)) << program;
    EXPECT_EQ(runProgram({(t / "usr/bin" / program).string(), "--version"}, t.path(), &out), 0)
        << program << ": " << out;
    EXPECT_EQ(out.rfind(std::string(program) + " ", 0), 0u) << out;
  }
  ASSERT_EQ(
      runProgram({(t / "usr/bin/qv-mkdist").string(), "--layout", "single", kSample.string(), "dist"}, t.path(), &out),
      0)
      << out;
  std::vector<char> archive = readBytes(t / "dist/QUENVIS3.EXE");
  std::vector<char> stub = readBytes(t / "usr/bin/qv-sfx");
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), archive.begin()));
}

TEST(ToolPrograms, SfxReportsDamageWithNonZeroExit) {
  TempFolder t;
  std::vector<char> stub = readBytes(kSfx);
  std::string text(20000, 'd');
  auto zip = tools::buildZip(
      {{"GOOD.TXT", {'g'}, false, false}, {"DATA.DBF", std::vector<char>(text.begin(), text.end()), false, false}});
  ASSERT_TRUE(tools::relocateZip(zip, stub.size()));
  std::vector<char> whole = stub;
  whole.insert(whole.end(), zip.begin(), zip.end());
  // Damage the deflated data of the second entry.
  whole[entryDataOffset(whole, "DATA.DBF") + 4] ^= 0x5a;
  writeBytes(t / "BAD.EXE", whole);
  ::chmod((t / "BAD.EXE").c_str(), 0755);
  std::string out;
  EXPECT_EQ(runProgram({(t / "BAD.EXE").string()}, t.path(), &out), 1);
  EXPECT_NE(out.find("DATA.DBF"), std::string::npos) << out;
  EXPECT_NE(out.find("BAD.EXE is damaged"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "DATA.DBF"));

  // The stub alone holds no archive.
  fs::copy_file(kSfx, t / "EMPTY.EXE");
  EXPECT_EQ(runProgram({(t / "EMPTY.EXE").string()}, t.path(), &out), 1);
  EXPECT_EQ(runProgram({kSfx, "extra"}, t.path(), &out), 2);
  EXPECT_EQ(runProgram({kSfx, "--help"}, t.path(), &out), 0);
}

}  // namespace
}  // namespace qv::test
