// The Windows stub, run under wine over the cross build's qv-sfx.exe: the
// names Windows keeps or cannot hold, the read-only attribute, a full disk,
// and its options. Run by the windows build (tools.windows_stub), which
// names itself in QV_WINDOWS_BUILD; skipped elsewhere.
#include "console/shown_text.h"
#include "tests/tools/tools_fixture.h"
#include "tools/distribution.h"

namespace qv::test {
namespace {

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

struct WindowsName {
  const char* name;
  const char* why;                     // nullptr: a name Windows takes as any other
  const char* before = nullptr;        // an entry packed before it, its twin where it is refused
  std::vector<std::string> kept = {};  // what the folder then holds, where Windows takes two names for one
};
void PrintTo(const WindowsName& c, std::ostream* os) { *os << c.name; }

class WindowsStubNames : public ::testing::TestWithParam<WindowsName> {};

// A name as the Windows programs show it: a backslash as itself.
std::string shownOnWindows(const std::string& name) {
  std::string out(name.size() * 4 + 1, '\0');
  showText(name.data(), name.size(), out.data(), out.size(), Backslash::AsItself);
  return out.c_str();
}

constexpr const char* kTrailing = "refused, Windows drops a dot or a blank at the end of a name";
constexpr const char* kColon = "refused, a colon names a drive or a data stream on Windows";
constexpr const char* kTwin = "refused, another entry has the same name (letter case aside)";

TEST_P(WindowsStubNames, AreRefusedBeforeAnythingIsWritten) {
  TempFolder t;
  fs::create_directory(t / "out");
  const WindowsName& c = GetParam();
  std::vector<RawEntry> entries{rawFile("FIRST.TXT", "first")};
  if (c.before) entries.push_back(rawFile(c.before, "before"));
  entries.push_back(rawFile(c.name, "x"));
  fs::path exe = windowsSelfExtractor(rawZip(entries), t / "X.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  std::string out;
  int status = runUnderWine({exe.string()}, t / "out", &out);
  if (!c.why) {
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> names = c.kept;
    if (names.empty()) {
      for (const RawEntry& e : entries) names.push_back(e.name.substr(0, e.name.find('/')));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(namesIn(t / "out"), names);
    return;
  }
  EXPECT_EQ(status, 1) << out;
  // A twin is refused naming the entry it is the twin of.
  std::string why = c.before ? std::string(c.why) + ": " + shownOnWindows(c.before) : c.why;
  EXPECT_NE(out.find("  ERROR: " + shownOnWindows(c.name) + ": " + why + "\n"), std::string::npos) << out;
  EXPECT_TRUE(namesIn(t / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsStubNames,
    ::testing::Values(WindowsName{"CON", "refused, CON is the name of a device on Windows"},
                      WindowsName{"nul.txt", "refused, nul is the name of a device on Windows"},
                      WindowsName{"SUB/Aux.Dat", "refused, Aux is the name of a device on Windows"},
                      WindowsName{"COM1", "refused, COM1 is the name of a device on Windows"},
                      WindowsName{"com9.log", "refused, com9 is the name of a device on Windows"},
                      WindowsName{"LPT1.PRN", "refused, LPT1 is the name of a device on Windows"},
                      WindowsName{"PRN .TXT", "refused, PRN is the name of a device on Windows"},
                      WindowsName{"CONOUT$", "refused, CONOUT$ is the name of a device on Windows"},
                      WindowsName{"NUL/INSIDE.TXT", "refused, NUL is the name of a device on Windows"},
                      WindowsName{"README.", kTrailing}, WindowsName{"README ", kTrailing},
                      WindowsName{"DIR./A.TXT", kTrailing}, WindowsName{"A.TXT:hidden", kColon},
                      WindowsName{"C:EVIL.TXT", kColon},
                      WindowsName{"SUB\\EVIL.TXT", "refused, a backslash separates folders on Windows"},
                      WindowsName{"WHAT?.TXT", "refused, the name holds a character Windows does not allow"},
                      WindowsName{"SUB/CAF\xc9.TXT", "refused, the name is not UTF-8, as names on Windows must be"},
                      WindowsName{"COM0", "refused, COM0 is the name of a device on Windows"},
                      WindowsName{"lpt0.txt", "refused, lpt0 is the name of a device on Windows"},
                      WindowsName{"COM\u00b2", "refused, COM\u00b2 is the name of a device on Windows"},
                      WindowsName{"SUB/LPT\u00b3.DAT", "refused, LPT\u00b3 is the name of a device on Windows"},
                      WindowsName{"COM10", nullptr}, WindowsName{"LPT10.TXT", nullptr},
                      WindowsName{"CONFIG.SYS", nullptr}, WindowsName{"NULL/IN.TXT", nullptr},
                      // Twins by Windows' own letter case, beyond A to Z.
                      WindowsName{"\u00e4.txt", kTwin, "\u00c4.TXT"}, WindowsName{"\u00c4", kTwin, "\u00e4/IN.TXT"},
                      WindowsName{"\u0178/B.TXT", nullptr, "\u00ff/A.TXT", {"FIRST.TXT", "\u00ff"}},
                      WindowsName{"\u2c6f/B.TXT", nullptr, "\u0250/A.TXT", {"FIRST.TXT", "\u0250"}},
                      WindowsName{"\u2c6f.TXT", kTwin, "\u0250.txt"}, WindowsName{"\u023a", kTwin, "\u2c65/B.TXT"},
                      // Letters Windows keeps apart, though other systems fold them.
                      WindowsName{"I.TXT", nullptr, "\u0131.TXT"}, WindowsName{"\u1e9e.TXT", nullptr, "\u00df.TXT"},
                      WindowsName{"\u03c2.TXT", nullptr, "\u03c3.TXT"}),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + "_" + std::to_string(info.index);
    });

// A file packed without write permission is read-only on Windows, as DOS
// keeps it; an expansion over it replaces it as on Linux.
TEST(WindowsStub, KeepsTheReadOnlyBitAndReplacesReadOnlyFiles) {
  TempFolder t;
  fs::create_directory(t / "out");
  std::string big(400000, 'b');
  fs::path exe = windowsSelfExtractor(rawZip({{"RO.TXT", "kept", S_IFREG | 0444},
                                              rawFile("RW.TXT", "written"),
                                              rawDir("SUB/"),
                                              {"SUB/BIG.DAT", big, S_IFREG | 0444}}),
                                      t / "X.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  writeText(t / "out/RO.TXT", "older");
  ::chmod((t / "out/RO.TXT").c_str(), 0444);
  for (int run = 0; run < 2; ++run) {
    std::string out;
    ASSERT_EQ(runUnderWine({exe.string()}, t / "out", &out), 0) << out;
    EXPECT_NE(out.find("  3 file(s) expanded.\n"), std::string::npos) << out;
    EXPECT_EQ(readText(t / "out/RO.TXT"), "kept");
    EXPECT_EQ(readText(t / "out/SUB/BIG.DAT"), big);
    EXPECT_EQ(modeOf(t / "out/RO.TXT") & 0222, 0u);
    EXPECT_EQ(modeOf(t / "out/SUB/BIG.DAT") & 0222, 0u);
    EXPECT_NE(modeOf(t / "out/RW.TXT") & 0200, 0u);
    struct stat st {};
    ::stat((t / "out/RW.TXT").c_str(), &st);
    EXPECT_EQ(st.st_mtime, tools::kEntryTime);
    EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"RO.TXT", "RW.TXT", "SUB"}));
  }
}

TEST(WindowsStub, OptionsListTestAndExpandElsewhere) {
  TempFolder t;
  fs::path exe = windowsSelfExtractor(rawZip({rawFile("A.TXT", "alpha"), rawFile("SUB/B.TXT", "beta")}), t / "X.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  std::string out;
  EXPECT_EQ(runUnderWine({exe.string(), "-l"}, t.path(), &out), 0);
  EXPECT_NE(out.find("        5  1994-03-01"), std::string::npos) << out;
  EXPECT_NE(out.find("SUB/B.TXT\n"), std::string::npos) << out;
  EXPECT_EQ(runUnderWine({exe.string(), "-t"}, t.path(), &out), 0);
  EXPECT_NE(out.find("No errors detected in X.EXE: 2 file(s) checked."), std::string::npos) << out;
  EXPECT_EQ(runUnderWine({exe.string(), "-d", "NEW FOLDER"}, t.path(), &out), 0) << out;
  EXPECT_EQ(readText(t / "NEW FOLDER/SUB/B.TXT"), "beta");
  EXPECT_EQ(runUnderWine({exe.string(), "--version"}, t.path(), &out), 0);
  EXPECT_NE(out.find("qv-sfx "), std::string::npos) << out;
  EXPECT_EQ(runUnderWine({exe.string(), "-h"}, t.path(), &out), 0);
  EXPECT_NE(out.find("Usage: X.EXE [-l | -t] [-d DIR]"), std::string::npos) << out;
  EXPECT_EQ(runUnderWine({exe.string(), "-x"}, t.path(), &out), 2);
  EXPECT_NE(out.find("X.EXE: unknown option -x"), std::string::npos) << out;
  EXPECT_EQ(runUnderWine({exe.string(), "-d", "A.TXT/INSIDE"}, t.path(), &out), 1);
  EXPECT_NE(out.find("  ERROR: cannot make the folder A.TXT/INSIDE: "), std::string::npos) << out;
}

// What the destination holds is found among many names, wherever the
// system lists it (one listing call returns 64 KB of names at most), and
// by Windows' own letter case outside ASCII: a file where the archive needs
// a folder is refused by -t and by the expansion alike, before anything is
// written.
TEST(WindowsStub, FindsAFileWhereAFolderGoesAmongManyNames) {
  TempFolder t;
  for (const char* entry : {"sub/B.TXT", "\xc3\xa4rger/x.txt"}) {
    SCOPED_TRACE(entry);
    fs::path exe = windowsSelfExtractor(rawZip({rawFile("A.TXT", "a"), rawFile(entry, "x")}), t / "X.EXE");
    if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
    fs::remove_all(t / "out");
    fs::create_directory(t / "out");
    for (int i = 0; i < 3000; ++i) writeText(t / "out" / (std::to_string(i) + std::string(100, 'n') + ".TXT"), "");
    writeText(t / "out/SUB", "the user's own\n");
    writeText(t / "out/\xc3\x84RGER", "the user's own\n");
    for (const char* test : {"-t", ""}) {
      std::vector<std::string> argv{exe.string()};
      if (*test) argv.emplace_back(test);
      std::string out;
      EXPECT_EQ(runUnderWine(argv, t / "out", &out), 1) << out;
      EXPECT_NE(out.find("  ERROR: " + std::string(entry) + ": cannot open its folder: "), std::string::npos) << out;
      EXPECT_EQ(namesIn(t / "out").size(), 3002u);
    }
  }
}

TEST(WindowsStub, AFullDiskIsNamedWithTheSystemsReasonAndLeavesNoPartialFile) {
  TempFolder t;
  std::string big;
  for (long i = 0; i < 300000; ++i) big += std::to_string(i * 7919 % 100003) + "\n";
  fs::path exe = windowsSelfExtractor(rawZip({rawFile("FIRST.TXT", "first"), rawFile("BIG.DAT", big)}), t / "FULL.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  SmallFileSystem disk(t / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string out;
  EXPECT_EQ(runUnderWine({exe.string()}, t / "disk", &out), 1);
  EXPECT_NE(out.find("  ERROR: BIG.DAT: cannot be written: "), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
  EXPECT_EQ(namesIn(t / "disk"), (std::vector<std::string>{"FIRST.TXT"}));
}

// A Windows path in a message reads as the user wrote it: once printed
// with every backslash doubled (C:\\dist-t).
TEST(WindowsTools, ShowABackslashAsItself) {
  TempFolder t;
  fs::create_directory(t / "out");
  writeBytes(t / "out" / "FILE", {'x'});
  fs::path exe = windowsSelfExtractor(rawZip({rawFile("A.TXT", "a")}), t / "out" / "X.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  std::string out;
  EXPECT_EQ(runUnderWine({exe.string(), "-d", "FILE\\sub"}, t / "out", &out), 1) << out;
  EXPECT_NE(out.find("ERROR: cannot make the folder FILE\\sub: "), std::string::npos) << out;
  const fs::path mkdist = fs::path(std::getenv("QV_WINDOWS_BUILD")) / "qv-mkdist.exe";
  EXPECT_EQ(runUnderWine({mkdist.string(), "no\\such\\tree", "dist"}, t.path(), &out), 1) << out;
  EXPECT_NE(out.find("qv-mkdist: the application tree no\\such\\tree is not a folder\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv::test
