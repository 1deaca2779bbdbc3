// The built programs as a user runs them: qv-sfx expanding itself where it is
// started, qv-mkdist's options and exit statuses, unzip's view of the result.
#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/tools/tools_fixture.h"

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
  std::string shortHelp;
  EXPECT_EQ(runProgram({kMkdist, "-h"}, t.path(), &shortHelp), 0);
  EXPECT_EQ(shortHelp, out);
  // Wrong arguments: the message names the one refused.
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{}, "qv-mkdist: give TREE and OUTPUT"},
      {{"--layout", "round", "a", "b"}, "qv-mkdist: --layout takes disks, single, images or iso"},
      {{"--layout", "images", "--capacity", "1000", "a", "b"},
       "qv-mkdist: --capacity does not go with --layout images: an image is a 1.44 MB diskette"},
      {{"--mounts-snippet", "x.conf", "a", "b"}, "qv-mkdist: --mounts-snippet goes with --layout images or iso"},
      {{"--capacity", "lots", "a", "b"}, "qv-mkdist: --capacity takes a number of bytes"},
      {{"--frobnicate", "a", "b"}, "qv-mkdist: unknown option --frobnicate"},
      {{"a", "b", "c"}, "qv-mkdist: unexpected argument c: give TREE and OUTPUT"},
  };
  for (const auto& [arguments, message] : wrong) {
    std::vector<std::string> command = {kMkdist};
    command.insert(command.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(runProgram(command, t.path(), &out), 2) << message;
    EXPECT_NE(out.find(message + "\nUsage: qv-mkdist"), std::string::npos) << out;
  }
  // A refusal: the capacity names the disk; nothing is written.
  EXPECT_EQ(runProgram({kMkdist, "--capacity", "1000", kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("qv-mkdist: disk 1 needs "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "out"));
  EXPECT_EQ(runProgram({kMkdist, "--stub", "/nonexistent/stub", kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("cannot read the stub /nonexistent/stub: No such file or directory"), std::string::npos) << out;
  // Any other program, or an archive, is not a stub.
  EXPECT_EQ(runProgram({kMkdist, "--stub", "/bin/ls", kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("qv-mkdist: /bin/ls is not a qv-sfx stub"), std::string::npos) << out;
  EXPECT_EQ(runProgram({kMkdist, "--stub", kMkdist, kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("is not a qv-sfx stub"), std::string::npos) << out;
  // A named pipe that nobody writes to is not waited for (the open once
  // hung), nor a device read without end.
  ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
  for (const std::string& stub : {(t / "pipe").string(), std::string("/dev/zero")}) {
    EXPECT_EQ(runProgram({"timeout", "20", kMkdist, "--stub", stub, kSample.string(), "out"}, t.path(), &out), 1);
    EXPECT_NE(out.find("qv-mkdist: " + stub + " is not a qv-sfx stub"), std::string::npos) << out;
  }
  ASSERT_EQ(runProgram({kMkdist, "--layout", "single", kSample.string(), "dist"}, t.path(), &out), 0) << out;
  EXPECT_EQ(runProgram({kMkdist, "--stub", "dist/QUENVIS1.EXE", kSample.string(), "out"}, t.path(), &out), 1);
  EXPECT_NE(out.find("is not a bare qv-sfx stub"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "out"));
}

TEST(ToolPrograms, MkdistReportsEveryProblemAndBuildsNothing) {
  TempFolder t;
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  writeText(t / "tree/QUENVIS2/LONGNAME1.TXT", "x");
  writeText(t / "tree/QUENVIS1/\x1b[2JCLEAR", "x");
  fs::remove(t / "tree/QV_READ.ME");
  std::string out;
  EXPECT_EQ(runProgram({kMkdist, "tree", "dist"}, t.path(), &out), 1);
  EXPECT_NE(out.find("qv-mkdist: \"LONGNAME1.TXT\" in tree/QUENVIS2 is not a valid DOS 8.3 name\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("qv-mkdist: \"\\x1b[2JCLEAR\" in tree/QUENVIS1 is not a valid DOS 8.3 name\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("qv-mkdist: the read-me document QV_READ.ME is missing from tree\n"), std::string::npos) << out;
  EXPECT_NE(out.find("qv-mkdist: 3 problem(s) in the tree; nothing was built\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"tree"}));
}

TEST(ToolPrograms, MkdistDryRunPrintsThePlan) {
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({kMkdist, "--dry-run", kSample.string(), "dist"}, t.path(), &out), 0) << out;
  EXPECT_NE(out.find("Disk plan (nothing is written):\n  dist/DISK1: 6 file(s), "), std::string::npos) << out;
  // Each disk with what stays free on it: here the stub's room counts.
  std::smatch disk1;
  ASSERT_TRUE(std::regex_search(out, disk1,
                                std::regex("DISK1: 6 file\\(s\\), ([0-9]+) bytes of 1457664, ([0-9]+) free\n"
                                           "    QV_FILES.DOC  ")))
      << out;
  EXPECT_EQ(std::stoull(disk1[1]) + std::stoull(disk1[2]), 1457664u) << out;
  EXPECT_NE(out.find("  dist/DISK3: 2 file(s), "), std::string::npos) << out;
  EXPECT_NE(out.find("    MANUALS.EXE   "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "dist"));
  // Over capacity: the plan, then the refusal.
  EXPECT_EQ(runProgram({kMkdist, "--dry-run", "--capacity", "1000", kSample.string(), "dist"}, t.path(), &out), 1);
  EXPECT_NE(out.find("qv-mkdist: disk 3 needs "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "dist"));
}

// A build that fails half-way (here the file-size limit, as a full disk
// would) names the system's reason and leaves nothing behind.
TEST(ToolPrograms, MkdistFailingToWriteLeavesNoPartialDistribution) {
  TempFolder t;
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  std::string big;
  for (int i = 0; i < 40000; ++i) big += std::to_string(i * 7919 % 100003) + " ";
  writeText(t / "tree/MANUALS/BIG.DOC", big);
  std::string out;
  EXPECT_EQ(runProgram({kMkdist, "--layout", "single", "tree", "dist"}, t.path(), &out, "ulimit -f 256 &&"), 1);
  EXPECT_NE(out.find("File too large"), std::string::npos) << out;
  EXPECT_NE(out.find("qv-mkdist: nothing was built"), std::string::npos) << out;
  EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"tree"}));
}

// Ended by a signal in the middle of a large archive, qv-mkdist removes its
// build folder and ends by that signal: nothing of the build is left.
TEST(ToolPrograms, MkdistEndedBySignalLeavesNothing) {
  TempFolder t;
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  // 64 MiB that deflate cannot shrink take a while to pack.
  std::vector<char> noise(64u << 20);
  std::uint64_t x = 88172645463325252ull;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  writeBytes(t / "tree/QUENVIS1/NOISE.DAT", noise);
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::signal(SIGINT, SIG_DFL);
      ::execl(kMkdist.c_str(), kMkdist.c_str(), "--layout", "single", (t / "tree").c_str(), (t / "dist").c_str(),
              nullptr);
      ::_exit(121);
    }
    // Until the archive being packed holds 8 MiB.
    std::uintmax_t written = 0;
    for (int i = 0; i < 1000 && written < (8u << 20); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(t.path(), ec)) {
        if (e.path().string().find("/.qv-mkdist-") == std::string::npos) continue;
        if (e.is_regular_file(ec)) written = std::max(written, e.file_size(ec));
      }
    }
    EXPECT_GE(written, 8u << 20) << "qv-mkdist never got going";
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(namesIn(t.path()), std::vector<std::string>{"tree"});
  }
}

TEST(ToolPrograms, MkdistNamesAnUnreadableFile) {
  if (std::system("command -v runuser >/dev/null 2>&1") != 0 || ::geteuid() != 0)
    GTEST_SKIP() << "needs root and runuser";
  TempFolder t;
  ::chmod(t.path().c_str(), 0777);
  fs::copy(kSample, t / "tree", fs::copy_options::recursive);
  writeText(t / "tree/QUENVIS2/SECRET.DAT", "x");
  ::chmod((t / "tree/QUENVIS2/SECRET.DAT").c_str(), 0);
  std::string out;
  EXPECT_EQ(runProgram({kMkdist, "tree", "dist"}, t.path(), &out, "runuser -u nobody --"), 1);
  EXPECT_NE(out.find("qv-mkdist: cannot read tree/QUENVIS2/SECRET.DAT: Permission denied\n"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(t / "dist"));
}

TEST(ToolPrograms, InstalledMkdistFindsTheStubBesideIt) {
  TempFolder t;
  std::string out;
  ASSERT_EQ(runProgram({"cmake", "--install", QV_BINARY_DIR, "--prefix", (t / "usr").string()}, t.path(), &out), 0)
      << out;
  for (const char* page : {"qv-install.1.gz", "qv-mkdist.1.gz", "qv-sfx.1.gz"}) {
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

TEST(ToolPrograms, MkdistOnAFullFileSystemLeavesNoPartialDistribution) {
  TempFolder t;
  // The sample's distribution needs about 350 KB: on 256 KiB its last
  // archives no longer fit.
  SmallFileSystem disk(t / "disk", "256k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string out;
  EXPECT_EQ(runProgram({kMkdist, kSample.string(), "disk/dist"}, t.path(), &out), 1);
  EXPECT_NE(out.find(": No space left on device\n"), std::string::npos) << out;
  EXPECT_NE(out.find("qv-mkdist: nothing was built\n"), std::string::npos) << out;
  EXPECT_TRUE(namesIn(t / "disk").empty());
}

}  // namespace
}  // namespace qv::test
