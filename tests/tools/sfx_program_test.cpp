// The built stub as users run it: ZIPs made by other tools appended to it,
// its options, what it needs from the system, and how it ends on a signal
// or a full disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/tools/tools_fixture.h"
#include "tools/pending_temp-posix.h"
#include "tools/zip_extract.h"

namespace qv::test {
namespace {

const std::string kSfx = QV_SFX_BINARY;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A small tree with a folder, an executable, an empty file and one file of
// more than one block.
void makeSource(const fs::path& src) {
  writeText(src / "QV.BAT", "#!/bin/sh\necho QV\n", true);
  writeText(src / "EMPTY.TXT", "");
  std::string big;
  for (int i = 0; i < 60000; ++i) big += std::to_string(i) + "\n";
  writeText(src / "SUB/BIG.DAT", big);
  writeText(src / "SUB/NOTES.TXT", "notes\n");
}

// The stub with `zip` appended, as `cat qv-sfx any.zip > X.EXE` makes it.
fs::path selfExtractor(const fs::path& zip, const fs::path& exe) {
  std::vector<char> whole = readBytes(kSfx);
  std::vector<char> tail = readBytes(zip);
  whole.insert(whole.end(), tail.begin(), tail.end());
  writeBytes(exe, whole);
  ::chmod(exe.c_str(), 0755);
  return exe;
}

struct Maker {
  const char* what;
  const char* tool;     // needed on PATH
  const char* command;  // run in the source folder; writes ../made.zip
};
void PrintTo(const Maker& m, std::ostream* os) { *os << m.what; }

// Python's zipfile with the method named by its argument; run in the
// source folder.
constexpr const char* kPythonWriter = R"(import os, sys, zipfile
with zipfile.ZipFile("../made.zip", "w", getattr(zipfile, sys.argv[1])) as z:
    for folder, _, files in sorted(os.walk(".")):
        for f in sorted(files):
            path = os.path.join(folder, f)
            z.write(path, os.path.relpath(path))
)";

class SfxCorpus : public ::testing::TestWithParam<Maker> {};

TEST_P(SfxCorpus, ExpandsEveryEntry) {
  const Maker& m = GetParam();
  if (!have(m.tool)) GTEST_SKIP() << m.tool << " is not installed";
  TempFolder t;
  makeSource(t / "src");
  writeText(t / "writer.py", kPythonWriter);
  std::string out;
  ASSERT_EQ(runProgram({"sh", "-c", m.command}, t / "src", &out), 0) << out;
  fs::path exe = selfExtractor(t / "made.zip", t / "X.EXE");
  fs::create_directory(t / "out");
  ASSERT_EQ(runProgram({exe.string()}, t / "out", &out), 0) << out;
  EXPECT_NE(out.find("  X.EXE - self-extracting archive\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  4 file(s) expanded.\n"), std::string::npos) << out;
  EXPECT_EQ(runProgram({"diff", "-r", "src", "out"}, t.path(), &out), 0) << out;
  EXPECT_TRUE(isExecutable(t / "out/QV.BAT") || std::string(m.what).rfind("python", 0) == 0);
  EXPECT_EQ(runProgram({exe.string(), "--test"}, t.path(), &out), 0) << out;
  EXPECT_NE(out.find("No errors detected in X.EXE: 4 file(s) checked."), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Makers, SfxCorpus,
    ::testing::Values(Maker{"zip", "zip", "zip -qr ../made.zip ."}, Maker{"zip_fz", "zip", "zip -qr -fz ../made.zip ."},
                      Maker{"zip_streamed", "zip", "zip -qr - . > ../made.zip"},
                      Maker{"zip_fz_streamed", "zip", "zip -qr -fz - . > ../made.zip"},
                      Maker{"bsdtar", "bsdtar", "bsdtar --format zip -cf ../made.zip QV.BAT EMPTY.TXT SUB"},
                      Maker{"python_stored", "python3", "python3 ../writer.py ZIP_STORED"},
                      Maker{"python_deflated", "python3", "python3 ../writer.py ZIP_DEFLATED"},
                      Maker{"python_bzip2", "python3", "python3 ../writer.py ZIP_BZIP2"},
                      Maker{"python_lzma", "python3", "python3 ../writer.py ZIP_LZMA"}),
    [](const auto& info) { return std::string(info.param.what); });

// An LZMA entry's header names the dictionary the stub reserves; a small
// entry gets a small one, whatever its header asks for, so that a hostile
// archive of a few bytes cannot make the stub ask for 4 GiB.
TEST(SfxProgram, ReservesNoLargerLzmaDictionaryThanTheEntry) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized stub cannot run with its address space limited";
#else
  if (!have("python3") || !have("prlimit")) GTEST_SKIP() << "python3 or prlimit is not installed";
  TempFolder t;
  writeText(t / "src/A.TXT", "alpha\n");
  writeText(t / "writer.py", kPythonWriter);
  std::string out;
  ASSERT_EQ(runProgram({"python3", "../writer.py", "ZIP_LZMA"}, t / "src", &out), 0) << out;
  std::vector<char> zip = readBytes(t / "made.zip");
  // The data follows the local header: version (2), properties length (2),
  // then the properties, whose bytes 1 to 4 are the dictionary size.
  const auto u16 = [&](std::size_t at) { return (zip[at] & 0xff) | (zip[at + 1] & 0xff) << 8; };
  const std::size_t data = 30 + u16(26) + u16(28);
  ASSERT_EQ(u16(data + 2), 5);
  for (std::size_t i = 0; i < 4; ++i) zip[data + 5 + i] = '\xff';
  writeBytes(t / "made.zip", zip);
  fs::path exe = selfExtractor(t / "made.zip", t / "X.EXE");
  fs::create_directory(t / "out");
  ASSERT_EQ(runProgram({"prlimit", "--as=268435456", exe.string()}, t / "out", &out), 0) << out;
  EXPECT_EQ(readText(t / "out/A.TXT"), "alpha\n");
#endif
}

TEST(SfxProgram, ExpandsWhatZipReadFromAPipe) {
  if (!have("zip")) GTEST_SKIP() << "zip is not installed";
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({"sh", "-c", "printf \"from a pipe\\n\" | zip -q - - > piped.zip"}, t.path(), &out), 0) << out;
  fs::path exe = selfExtractor(t / "piped.zip", t / "PIPED.EXE");
  fs::create_directory(t / "out");
  ASSERT_EQ(runProgram({exe.string()}, t / "out", &out), 0) << out;
  EXPECT_NE(out.find("  1 file(s) expanded.\n"), std::string::npos) << out;
  EXPECT_EQ(readText(t / "out/-"), "from a pipe\n");
}

// Links as zip -y stores them: one that stays inside is made, one that
// leads out refuses the archive with nothing written.
TEST(SfxProgram, MakesInsideLinksThatZipStoredAndRefusesOutsideOnes) {
  if (!have("zip")) GTEST_SKIP() << "zip is not installed";
  TempFolder t;
  writeText(t / "src/share/tool.sh", "#!/bin/sh\necho tool\n", true);
  fs::create_directories(t / "src/bin");
  fs::create_symlink("../share/tool.sh", t / "src/bin/tool");
  std::string out;
  ASSERT_EQ(runProgram({"zip", "-qry", "../inside.zip", "bin", "share"}, t / "src", &out), 0) << out;
  fs::create_symlink("../../tool.sh", t / "src/bin/out");
  ASSERT_EQ(runProgram({"zip", "-qry", "../outside.zip", "share", "bin"}, t / "src", &out), 0) << out;

  fs::path inside = selfExtractor(t / "inside.zip", t / "IN.EXE");
  fs::create_directory(t / "in");
  ASSERT_EQ(runProgram({inside.string()}, t / "in", &out), 0) << out;
  EXPECT_NE(out.find("  1 file(s) and 1 link(s) expanded.\n"), std::string::npos) << out;
  EXPECT_EQ(fs::read_symlink(t / "in/bin/tool"), "../share/tool.sh");
  EXPECT_EQ(readText(t / "in/bin/tool"), "#!/bin/sh\necho tool\n");
  EXPECT_EQ(runProgram({inside.string(), "-t"}, t.path(), &out), 0) << out;

  fs::path outside = selfExtractor(t / "outside.zip", t / "OUT.EXE");
  fs::create_directory(t / "out");
  for (const char* option : {"", "-t"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> argv = {outside.string()};
    if (*option) argv.emplace_back(option);
    EXPECT_EQ(runProgram(argv, t / "out", &out), 1);
    EXPECT_NE(out.find("  ERROR: bin/out: refused, a link that leads outside this folder\n"), std::string::npos) << out;
    EXPECT_NE(out.find("stopped after 0 file(s)"), std::string::npos) << out;
  }
  EXPECT_TRUE(namesIn(t / "out").empty());
}

// Folders that another tool stored in three spellings: one folder.
TEST(SfxProgram, ExpandsFoldersThatDifferInCaseOnlyIntoOne) {
  if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({"python3", "-c",
                        "import zipfile\n"
                        "with zipfile.ZipFile(\"case.zip\", \"w\") as z:\n"
                        "    for n in (\"QVDATA/A.TXT\", \"qvdata/B.TXT\", \"QvData/C.TXT\"): z.writestr(n, n)\n"},
                       t.path(), &out),
            0)
      << out;
  fs::path exe = selfExtractor(t / "case.zip", t / "CASE.EXE");
  fs::create_directory(t / "out");
  ASSERT_EQ(runProgram({exe.string()}, t / "out", &out), 0) << out;
  EXPECT_NE(out.find("  3 file(s) expanded.\n"), std::string::npos) << out;
  EXPECT_EQ(namesIn(t / "out"), std::vector<std::string>{"QVDATA"});
  EXPECT_EQ(readText(t / "out/QVDATA/B.TXT"), "qvdata/B.TXT");
}

TEST(SfxProgram, RefusesAnEncryptedEntryByName) {
  if (!have("zip")) GTEST_SKIP() << "zip is not installed";
  TempFolder t;
  makeSource(t / "src");
  std::string out;
  ASSERT_EQ(runProgram({"zip", "-q", "-P", "secret", "../enc.zip", "SUB/NOTES.TXT"}, t / "src", &out), 0) << out;
  fs::path exe = selfExtractor(t / "enc.zip", t / "ENC.EXE");
  fs::create_directory(t / "out");
  EXPECT_EQ(runProgram({exe.string()}, t / "out", &out), 1);
  EXPECT_NE(out.find("  ERROR: SUB/NOTES.TXT: encrypted archives are not supported\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
  EXPECT_TRUE(namesIn(t / "out").empty());
}

// Its size: tools.stub_size.
TEST(SfxProgram, NeedsTheCLibraryAloneOfGlibc228) {
  std::string out;
  ASSERT_EQ(runProgram({"ldd", kSfx}, "/", &out), 0) << out;
  if (out.find("libasan") != std::string::npos) GTEST_SKIP() << "the sanitizer build's stub";
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    bool allowed = line.find("linux-vdso.so") != std::string::npos || line.find("libc.so.6") != std::string::npos ||
                   line.find("ld-linux-x86-64.so") != std::string::npos;
    EXPECT_TRUE(allowed) << line;
  }
  // No symbol of a glibc later than 2.28.
  ASSERT_EQ(
      runProgram({"sh", "-c", "objdump -T '" + kSfx + "' | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1"}, "/", &out),
      0);
  std::string version = out.substr(out.find('_') + 1);
  int major = std::stoi(version);
  int minor = std::stoi(version.substr(version.find('.') + 1));
  EXPECT_TRUE(major < 2 || (major == 2 && minor <= 28)) << out;
}

TEST(SfxProgram, OptionsListTestAndExpandElsewhere) {
  TempFolder t;
  std::vector<RawEntry> entries = {
      {"QV.BAT", "#!/bin/sh\n", S_IFREG | 0755}, rawDir("SUB/"), rawFile("SUB/A.TXT", "alpha")};
  writeBytes(t / "zip", rawZip(entries));
  fs::path exe = selfExtractor(t / "zip", t / "QUENVIS1.EXE");
  std::string out;
  ASSERT_EQ(runProgram({exe.string(), "-l"}, t.path(), &out), 0) << out;
  EXPECT_NE(out.find("       10  1994-03-01 "), std::string::npos) << out;
  EXPECT_NE(out.find("   QV.BAT\n"), std::string::npos) << out;
  EXPECT_NE(out.find("   SUB/A.TXT\n"), std::string::npos) << out;
  EXPECT_NE(out.find("       15                     2 file(s)\n"), std::string::npos) << out;
  ASSERT_EQ(runProgram({exe.string(), "--list"}, t.path(), &out), 0) << out;
  ASSERT_EQ(runProgram({exe.string(), "-t"}, t.path(), &out), 0) << out;
  EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"QUENVIS1.EXE", "zip"}));
  ASSERT_EQ(runProgram({exe.string(), "-d", "there"}, t.path(), &out), 0) << out;
  EXPECT_EQ(readText(t / "there/SUB/A.TXT"), "alpha");
  EXPECT_TRUE(isExecutable(t / "there/QV.BAT"));

  ASSERT_EQ(runProgram({exe.string(), "--help"}, t.path(), &out), 0);
  EXPECT_EQ(out.rfind("Usage: QUENVIS1.EXE [-l | -t] [-d DIR]\n", 0), 0u) << out;
  EXPECT_NE(out.find("QUENVIS1.EXE is a self-extracting archive (qv-sfx "), std::string::npos) << out;
  ASSERT_EQ(runProgram({exe.string(), "-h"}, t.path(), &out), 0);
  ASSERT_EQ(runProgram({exe.string(), "--version"}, t.path(), &out), 0);
  EXPECT_EQ(out.rfind("qv-sfx ", 0), 0u) << out;
  for (const char* bad : {"-x", "--frobnicate", "extra"}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(runProgram({exe.string(), bad}, t.path(), &out), 2);
    EXPECT_NE(out.find(std::string("QUENVIS1.EXE: ") + (bad[0] == '-' ? "unknown option " : "unexpected argument ") +
                       bad + "\nUsage: QUENVIS1.EXE"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(runProgram({exe.string(), "-d"}, t.path(), &out), 2);
}

TEST(SfxProgram, SaysSoWhenNoArchiveIsAppendedAndOnlyDamageIsDamage) {
  TempFolder t;
  fs::copy_file(kSfx, t / "BARE.EXE");
  std::string out;
  EXPECT_EQ(runProgram({(t / "BARE.EXE").string()}, t.path(), &out), 1);
  EXPECT_NE(out.find("  ERROR: no archive is appended to this program\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;

  // Damaged data: said so, by the file's name, and the file is not there.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i);
  auto zip = rawZip({rawFile("GOOD.TXT", "g"), rawFile("DATA.DBF", text)});
  zip[entryDataOffset(zip, "DATA.DBF") + 4] ^= 0x5a;
  writeBytes(t / "zip", zip);
  fs::path exe = selfExtractor(t / "zip", t / "BAD.EXE");
  EXPECT_EQ(runProgram({exe.string()}, t.path(), &out), 1);
  EXPECT_NE(out.find("  ERROR: DATA.DBF: damaged in the archive: "), std::string::npos) << out;
  EXPECT_NE(out.find("  BAD.EXE is damaged: expansion stopped after 1 file(s).\n"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "DATA.DBF"));
  EXPECT_EQ(runProgram({exe.string(), "-t"}, t.path(), &out), 1);
  EXPECT_NE(out.find("BAD.EXE is damaged: test stopped"), std::string::npos) << out;
}

// A directory of 100 entries over one local header: listing, testing and
// expanding all refuse it by name, and nothing is written.
TEST(SfxProgram, RefusesEntriesThatShareTheirBytesInEveryMode) {
  TempFolder t;
  writeBytes(t / "zip", sharedHeaderZip(100, 1 << 20));
  fs::path exe = selfExtractor(t / "zip", t / "BOMB.EXE");
  fs::create_directory(t / "out");
  for (const char* option : {"", "-l", "-t"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> argv = {exe.string()};
    if (*option) argv.emplace_back(option);
    std::string out;
    EXPECT_EQ(runProgram(argv, t / "out", &out), 1);
    EXPECT_NE(out.find("  ERROR: F001.DAT: damaged in the archive: it overlaps F000.DAT"), std::string::npos) << out;
    EXPECT_EQ(out.find("No errors"), std::string::npos) << out;
    EXPECT_EQ(out.find("104857600"), std::string::npos) << out;
  }
  EXPECT_TRUE(namesIn(t / "out").empty());
}

// In a chroot or a container without /proc the stub cannot find its own
// file: it says which file it tried and why, and writes nothing.
TEST(SfxProgram, WithoutProcSaysWhichFileItTriedAndWhy) {
  if (!have("unshare") || ::geteuid() != 0) GTEST_SKIP() << "needs root and unshare";
  TempFolder t;
  writeBytes(t / "zip", rawZip({rawFile("A.TXT", "alpha")}));
  fs::path exe = selfExtractor(t / "zip", t / "NOPROC.EXE");
  fs::create_directory(t / "out");
  std::string out;
  // An empty file system over /proc, in a mount namespace of the stub's own.
  std::string hide = "unshare -m sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"'";
  if (runProgram({"true"}, t.path(), &out, hide) != 0) GTEST_SKIP() << "cannot hide /proc here: " << out;
  for (const char* option : {"", "-l", "-t"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> argv = {exe.string()};
    if (*option) argv.emplace_back(option);
    EXPECT_EQ(runProgram(argv, t / "out", &out, hide), 1);
    EXPECT_NE(
        out.find("  ERROR: cannot open the archive's own file /proc/self/exe: No such file or directory (/proc is "
                 "not mounted here"),
        std::string::npos)
        << out;
  }
  EXPECT_TRUE(namesIn(t / "out").empty());
}

// The file-size limit stands in for a full disk: the write fails with the
// system's reason, which the message gives; the archive is not damaged.
TEST(SfxProgram, AFullDiskIsNamedAndLeavesNoPartialFile) {
  TempFolder t;
  std::string big;
  for (int i = 0; i < 200000; ++i) big += std::to_string(i * 7919 % 100003) + "\n";
  writeBytes(t / "zip", rawZip({rawFile("FIRST.TXT", "first"), rawFile("BIG.DAT", big),
                                rawFile("SMALL.TXT", big.substr(0, 200000))}));
  fs::path exe = selfExtractor(t / "zip", t / "FULL.EXE");
  fs::create_directory(t / "out");
  std::string out;
  // dash counts the limit in blocks of 512 bytes: 100 KiB.
  EXPECT_EQ(runProgram({exe.string()}, t / "out", &out, "ulimit -f 200 &&"), 1);
  EXPECT_NE(out.find("  ERROR: BIG.DAT: cannot be written: File too large\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  FULL.EXE: expansion stopped after 1 file(s).\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"FIRST.TXT"}));
}

TEST(SfxProgram, AnUnwritableFolderIsNamedWithTheSystemsReason) {
  if (!have("runuser") || ::geteuid() != 0) GTEST_SKIP() << "needs root and runuser";
  TempFolder t;
  writeBytes(t / "zip", rawZip({rawFile("A.TXT", "alpha")}));
  fs::path exe = selfExtractor(t / "zip", t / "RO.EXE");
  fs::create_directory(t / "out");
  std::string out;
  EXPECT_EQ(runProgram({exe.string()}, t / "out", &out, "runuser -u nobody --"), 1);
  EXPECT_NE(out.find("  ERROR: A.TXT: cannot be written: Permission denied\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
}

// 768 MiB of zeros deflate to less than a MiB: a stub writes them for a
// while.
void writeZerosArchive(const fs::path& zip) {
  tools::MemoryOutput out;
  tools::ZipWriter writer(out);
  std::uint64_t left = 768ull << 20;
  writer.add({"HUGE.DAT", S_IFREG | 0644}, [&](char* buffer, std::size_t capacity) {
    std::size_t n = std::min<std::uint64_t>(capacity, left);
    std::memset(buffer, 0, n);
    left -= n;
    return n;
  });
  writer.finish();
  writeBytes(zip, out.bytes);
}

// Starts `expand` in a child working in `out`, waits until the child has
// written 16 MiB into a file there, sends `sig` and checks that the child
// ended by it and left nothing in `out`.
void endMidFile(const fs::path& out, int sig, const std::function<void()>& expand) {
  SCOPED_TRACE(sig);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(out.c_str()) != 0) ::_exit(120);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    expand();
    ::_exit(121);
  }
  std::uint64_t written = 0;
  for (int i = 0; i < 500 && written < (16u << 20); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      if (fs::read_symlink(fd.path(), ec).string().rfind(out.string() + "/", 0) != 0) continue;
      struct stat st {};
      if (::stat(fd.path().c_str(), &st) == 0) written = static_cast<std::uint64_t>(st.st_size);
    }
  }
  EXPECT_GE(written, 16u << 20) << "the stub never got going";
  ::kill(pid, sig);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), sig);
  EXPECT_TRUE(namesIn(out).empty());
}

// Ended in the middle of a large file, the stub leaves neither the file nor
// a temporary one, and ends by the same signal.
TEST(SfxProgram, ASignalMidFileLeavesNoTemporaryFile) {
  TempFolder t;
  writeZerosArchive(t / "zip");
  fs::path exe = selfExtractor(t / "zip", t / "SIG.EXE");
  fs::create_directory(t / "out");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    endMidFile(t / "out", sig, [&] { ::execl(exe.c_str(), exe.c_str(), nullptr); });
  }
}

// Where the file system has no files without a name, the file is written
// under a temporary name, which the signal removes.
TEST(SfxProgram, ASignalMidFileRemovesTheTemporaryName) {
  TempFolder t;
  writeZerosArchive(t / "zip");
  fs::create_directory(t / "out");
  for (int sig : {SIGTERM, SIGINT}) {
    endMidFile(t / "out", sig, [&] {
      tools::removePendingTempOnSignals();
      struct : tools::ExtractListener {
      } quiet;
      tools::extractZip((t / "zip").c_str(), ".", tools::ExtractMode::Expand, quiet, tools::TemporaryFiles::Named);
    });
  }
}

TEST(SfxProgram, AFullFileSystemIsNamedAndLeavesNoPartialFile) {
  TempFolder t;
  SmallFileSystem disk(t / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string big;
  for (long i = 0; i < 300000; ++i) big += std::to_string(i * 7919 % 100003) + "\n";
  writeBytes(t / "zip", rawZip({rawFile("FIRST.TXT", "first"), rawFile("BIG.DAT", big)}));
  fs::path exe = selfExtractor(t / "zip", t / "FULL.EXE");
  std::string out;
  EXPECT_EQ(runProgram({exe.string()}, t / "disk", &out), 1);
  EXPECT_NE(out.find("  ERROR: BIG.DAT: cannot be written: No space left on device\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
  EXPECT_EQ(namesIn(t / "disk"), (std::vector<std::string>{"FIRST.TXT"}));
}

}  // namespace
}  // namespace qv::test
