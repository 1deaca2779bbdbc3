// Expanding archives: contents, overwrite, permission bits, refusal of
// hostile entries and of damaged archives without a partial file left.
#include <fcntl.h>

#include <cerrno>

#include "tests/tools/tools_fixture.h"
#include "tools/zip_extract.h"

namespace qv::test {
namespace {

// Writes the archive behind a stand-in stub, the way a distribution holds it.
fs::path packed(const TempFolder& t, const std::vector<RawEntry>& entries) {
  fs::path p = t / "ARCHIVE.EXE";
  writeBytes(p, rawZip(entries, "#!stub\n"));
  return p;
}

struct Recorder : tools::ExtractListener {
  std::vector<std::string> files;
  void fileStarted(const char* name, std::uint64_t) override { files.emplace_back(name); }
};

struct Outcome {
  tools::ExtractResult result;
  std::vector<std::string> files;  // as told to the listener
  std::string error() const { return result.failure.message; }
};

Outcome extract(const fs::path& archive, const fs::path& dest, tools::ExtractMode mode = tools::ExtractMode::Expand) {
  Recorder r;
  Outcome o{tools::extractZip(archive.c_str(), dest.c_str(), mode, r), {}};
  o.files = r.files;
  return o;
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SfxExtract, ExpandsFilesWithContentsAndExecuteBits) {
  TempFolder t;
  fs::create_directory(t / "out");
  std::string big(300000, 'x');  // more than one block, and more than a small file
  auto archive = packed(t, {{"QV.BAT", "#!/bin/sh\n", S_IFREG | 0755},
                            rawFile("QVDATA.DBF", big),
                            rawFile("STORED.TXT", "as it is", true),
                            rawFile("EMPTY.TXT", ""),
                            rawDir("SUB/"),
                            rawFile("SUB/NOTES.TXT", "notes"),
                            rawFile("NEW/DEEP/IMPLIED.TXT", "no folder entries")});
  auto r = extract(archive, t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(r.result.files, 6u);
  EXPECT_EQ(namesIn(t / "out"),
            (std::vector<std::string>{"EMPTY.TXT", "NEW", "QV.BAT", "QVDATA.DBF", "STORED.TXT", "SUB"}));
  EXPECT_EQ(readText(t / "out/SUB/NOTES.TXT"), "notes");
  EXPECT_EQ(readText(t / "out/NEW/DEEP/IMPLIED.TXT"), "no folder entries");
  EXPECT_EQ(readText(t / "out/QVDATA.DBF"), big);
  EXPECT_EQ(readText(t / "out/STORED.TXT"), "as it is");
  EXPECT_EQ(readText(t / "out/EMPTY.TXT"), "");
  EXPECT_EQ(modeOf(t / "out/QV.BAT"), 0755u);
  EXPECT_EQ(modeOf(t / "out/QVDATA.DBF"), 0644u);
  EXPECT_EQ(r.files.front(), "QV.BAT");
  // The time packed, 1 March 1994, 12:00 UTC.
  struct stat st {};
  ::stat((t / "out/QVDATA.DBF").c_str(), &st);
  EXPECT_EQ(st.st_mtime, tools::kEntryTime);
}

TEST(SfxExtract, ReadsAnArchiveWhoseOffsetsWereNotAdjusted) {
  // A ZIP appended raw to a stub (offsets counted from the ZIP's own start).
  TempFolder t;
  fs::create_directory(t / "out");
  auto zip = rawZip({rawFile("A.TXT", "alpha")});
  std::string whole(5000, '\x7f');
  whole.append(zip.begin(), zip.end());
  writeBytes(t / "RAW.EXE", std::vector<char>(whole.begin(), whole.end()));
  auto r = extract(t / "RAW.EXE", t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(readText(t / "out/A.TXT"), "alpha");
}

// A comment length that runs past the file, as other tools read it: the
// comment is cut short, the archive sound. Behind the stub too, whose own
// bytes may hold an end record's signature (the Windows stub's do): the
// end record is never looked for in the program.
TEST(SfxExtract, ReadsAnEndRecordWhoseCommentRunsPastTheFile) {
  TempFolder t;
  auto zip = rawZip({rawFile("A.TXT", "alpha")});
  put16At(zip, zip.size() - 2, 40);
  std::vector<char> stub = readBytes(QV_SFX_BINARY);
  ASSERT_GT(stub.size(), 64u);
  // Where the program ends: after its section headers.
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>((stub[at] & 0xff) | (stub[at + 1] & 0xff) << 8); };
  std::size_t end = get32At(stub, 0x28) + u16(0x3a) * u16(0x3c);
  ASSERT_LE(end, stub.size());
  std::vector<char> planted(stub.begin(), stub.begin() + static_cast<long>(end));
  const char falseEnd[22] = {'P', 'K', 5, 6};
  std::copy(falseEnd, falseEnd + 22, planted.end() - 40);
  for (const auto& prefix : {std::vector<char>{}, planted}) {
    fs::remove_all(t / "out");
    fs::create_directory(t / "out");
    std::vector<char> whole = prefix;
    whole.insert(whole.end(), zip.begin(), zip.end());
    writeBytes(t / "A.EXE", whole);
    auto r = extract(t / "A.EXE", t / "out");
    ASSERT_TRUE(r.result.ok) << r.error();
    EXPECT_EQ(readText(t / "out/A.TXT"), "alpha");
  }
}

// A deflated entry whose packed size leaves out only the stream's end mark:
// its data has its size and CRC, and other tools read it.
TEST(SfxExtract, ExpandsAnEntryWhoseStreamEndsPastItsPackedSize) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto zip = rawZip({rawFile("QV.BAT", "@echo off\r\n"), rawFile("B.TXT", "b")});
  for (std::size_t at : {centralHeaderOf(zip, "QV.BAT") + 20, localHeaderOf(zip, "QV.BAT") + 18}) {
    put32At(zip, at, get32At(zip, at) - 1);
  }
  writeBytes(t / "A.EXE", zip);
  auto r = extract(t / "A.EXE", t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(readText(t / "out/QV.BAT"), "@echo off\r\n");
}

TEST(SfxExtract, ReplacesOlderFilesAndKeepsOthers) {
  // Small and large files take different ways to their place.
  TempFolder t;
  writeText(t / "out/QV.BAT", "old version, much longer than the new one\n");
  writeText(t / "out/BIG.DAT", "old\n");
  writeText(t / "out/CUSTOMER.DBF", "the user's own\n");
  ::chmod((t / "out/QV.BAT").c_str(), 0444);
  std::string big(400000, 'b');
  auto archive = packed(t, {{"QV.BAT", "new\n", S_IFREG | 0755}, rawFile("BIG.DAT", big)});
  ASSERT_TRUE(extract(archive, t / "out").result.ok);
  EXPECT_EQ(readText(t / "out/QV.BAT"), "new\n");
  EXPECT_EQ(modeOf(t / "out/QV.BAT"), 0755u);
  EXPECT_EQ(readText(t / "out/BIG.DAT"), big);
  EXPECT_EQ(readText(t / "out/CUSTOMER.DBF"), "the user's own\n");
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"BIG.DAT", "CUSTOMER.DBF", "QV.BAT"}));
}

TEST(SfxExtract, ReplacesALinkInAFilesPlaceWithoutWritingThroughIt) {
  TempFolder t;
  writeText(t / "outside.txt", "not the archive's\n");
  writeText(t / "outside2.txt", "not the archive's\n");
  fs::create_directory(t / "out");
  fs::create_symlink(t / "outside.txt", t / "out/QV.BAT");
  fs::create_symlink(t / "outside2.txt", t / "out/BIG.DAT");
  auto archive = packed(t, {rawFile("QV.BAT", "new\n"), rawFile("BIG.DAT", std::string(300000, 'b'))});
  ASSERT_TRUE(extract(archive, t / "out").result.ok);
  EXPECT_FALSE(fs::is_symlink(t / "out/QV.BAT"));
  EXPECT_FALSE(fs::is_symlink(t / "out/BIG.DAT"));
  EXPECT_EQ(readText(t / "out/QV.BAT"), "new\n");
  EXPECT_EQ(readText(t / "outside.txt"), "not the archive's\n");
  EXPECT_EQ(readText(t / "outside2.txt"), "not the archive's\n");
}

// A link to a FIFO in a file's place is replaced, not written through: the
// FIFO, held open here so that a write would not wait for a reader, gets
// nothing.
TEST(SfxExtract, ReplacesALinkToAFifoWithoutWritingIntoIt) {
  TempFolder t;
  fs::create_directory(t / "out");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  int fifo = ::open((t / "fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  fs::create_symlink("../fifo", t / "out/P");
  auto archive = packed(t, {rawFile("p", "new\n")});
  for (auto mode : {tools::ExtractMode::Test, tools::ExtractMode::Expand}) {
    auto r = extract(archive, t / "out", mode);
    EXPECT_TRUE(r.result.ok) << r.error();
  }
  EXPECT_FALSE(fs::is_symlink(t / "out/P"));
  EXPECT_EQ(readText(t / "out/P"), "new\n");
  char byte;
  EXPECT_EQ(::read(fifo, &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(fifo);
}

// The folder of a link is the one the files before it went into: making
// the link must not close it.
TEST(SfxExtract, MakesLinksInsideFolders) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto archive = packed(t, {rawFile("QVDATA/QV.BAT", "qv\n"), rawLink("QVDATA/LINK", "QV.BAT"),
                            rawLink("QVDATA/AGAIN", "QV.BAT"), rawFile("QVDATA/AFTER.TXT", "after\n")});
  Outcome o = extract(archive, t / "out");
  ASSERT_TRUE(o.result.ok) << o.error();
  EXPECT_EQ(fs::read_symlink(t / "out/QVDATA/LINK"), "QV.BAT");
  EXPECT_EQ(fs::read_symlink(t / "out/QVDATA/AGAIN"), "QV.BAT");
  EXPECT_EQ(readText(t / "out/QVDATA/AFTER.TXT"), "after\n");
}

TEST(SfxExtract, NeverRestoresSetIdOrStickyBitsAndKeepsFoldersOpenToTheOwner) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto archive = packed(t, {{"SETUID", "x", S_IFREG | 04755},
                            {"SETGID", "x", S_IFREG | 02755},
                            rawDir("STICKY/", 01777),
                            rawDir("CLOSED/", 0),
                            rawFile("CLOSED/INSIDE.TXT", "in"),
                            rawDir("READONLY/", 0555),
                            rawFile("READONLY/FILE.TXT", "in")});
  auto r = extract(archive, t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(modeOf(t / "out/SETUID"), 0755u);
  EXPECT_EQ(modeOf(t / "out/SETGID"), 0755u);
  EXPECT_EQ(modeOf(t / "out/STICKY"), 0777u);
  EXPECT_EQ(modeOf(t / "out/CLOSED"), 0700u);
  EXPECT_EQ(modeOf(t / "out/READONLY"), 0755u);
  EXPECT_EQ(readText(t / "out/CLOSED/INSIDE.TXT"), "in");
  EXPECT_EQ(readText(t / "out/READONLY/FILE.TXT"), "in");
}

// Links whose targets, followed from their own folders and through the
// archive's other links, stay inside are made as they are.
TEST(SfxExtract, MakesLinksThatLeadToPlacesInside) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto archive =
      packed(t, {rawFile("share/tool.sh", "#!/bin/sh\n"), rawLink("bin/tool", "../share/tool.sh"),
                 rawFile("lib/libq.so.1", "q"), rawLink("lib/libq.so", "libq.so.1"), rawLink("lib64", "lib"),
                 rawLink("bin/q", "../lib64/./libq.so"), rawLink("here", "."), rawLink("dangling", "share/missing")});
  auto r = extract(archive, t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(r.result.files, 2u);
  EXPECT_EQ(r.result.links, 6u);
  EXPECT_EQ(fs::read_symlink(t / "out/bin/tool"), "../share/tool.sh");
  EXPECT_EQ(fs::read_symlink(t / "out/bin/q"), "../lib64/./libq.so");
  EXPECT_EQ(readText(t / "out/bin/tool"), "#!/bin/sh\n");
  EXPECT_EQ(readText(t / "out/bin/q"), "q");
  EXPECT_EQ(fs::read_symlink(t / "out/dangling"), "share/missing");
}

// Folders that differ only in letter case are one name to DOS: one host
// folder, spelled as the first entry spells it, or as the folder already
// there is.
TEST(SfxExtract, PutsFoldersThatDifferInCaseOnlyIntoOne) {
  TempFolder t;
  fs::create_directories(t / "out/Existing");
  auto archive =
      packed(t, {rawDir("QVDATA/"), rawFile("QVDATA/A.TXT", "a"), rawDir("qvdata/"), rawFile("qvdata/B.TXT", "b"),
                 rawDir("QvData/"), rawFile("QvData/C.TXT", "c"), rawFile("qvdata/Sub/D.TXT", "d"),
                 rawFile("QVDATA/SUB/E.TXT", "e"), rawFile("EXISTING/F.TXT", "f")});
  auto r = extract(archive, t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"Existing", "QVDATA"}));
  EXPECT_EQ(namesIn(t / "out/QVDATA"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "Sub"}));
  EXPECT_EQ(namesIn(t / "out/QVDATA/Sub"), (std::vector<std::string>{"D.TXT", "E.TXT"}));
  EXPECT_EQ(readText(t / "out/Existing/F.TXT"), "f");
  EXPECT_EQ(r.result.files, 6u);
}

// DOS folds A to Z alone and a Linux file system keeps letter case: names
// that differ beyond ASCII are two files and two folders here (Windows
// takes them for one and its stub refuses them).
TEST(SfxExtract, KeepsNamesThatDifferInCaseBeyondAToZApart) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto archive = packed(t, {rawFile("\u00c4.TXT", "upper"), rawFile("\u00e4.txt", "lower"),
                            rawFile("\u00d6/A.TXT", "a"), rawFile("\u00f6/B.TXT", "b")});
  auto r = extract(archive, t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(readText(t / "out/\u00c4.TXT"), "upper");
  EXPECT_EQ(readText(t / "out/\u00e4.txt"), "lower");
  EXPECT_EQ(namesIn(t / "out/\u00d6"), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(namesIn(t / "out/\u00f6"), std::vector<std::string>{"B.TXT"});
}

// A file there already under another letter case is the one DOS sees by
// the entry's name: it is replaced under its spelling, no second one made.
TEST(SfxExtract, ReplacesAFileThatDiffersInCaseOnlyUnderItsSpelling) {
  TempFolder t;
  writeText(t / "out/qv.bat", "old\n");
  writeText(t / "out/Sub/ReadMe.Txt", "old\n");
  auto archive = packed(t, {rawFile("QV.BAT", "new\n"), rawFile("SUB/README.TXT", std::string(300000, 'r')),
                            rawFile("SUB/OTHER.TXT", "other")});
  auto r = extract(archive, t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"Sub", "qv.bat"}));
  EXPECT_EQ(namesIn(t / "out/Sub"), (std::vector<std::string>{"OTHER.TXT", "ReadMe.Txt"}));
  EXPECT_EQ(readText(t / "out/qv.bat"), "new\n");
  EXPECT_EQ(readText(t / "out/Sub/ReadMe.Txt"), std::string(300000, 'r'));
}

// Whether an entry is a folder is told by its name ending in a slash, as
// other tools read it, not by a mode that says otherwise: a "folder" with
// data is a file and keeps its data.
TEST(SfxExtract, TakesAFolderFromItsNameNotItsMode) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto zip = rawZip({rawFile("DATA.TXT", "data"), rawDir("SUB/"), rawFile("SUB/A.TXT", "a")});
  put32At(zip, centralHeaderOf(zip, "DATA.TXT") + 38, (S_IFDIR | 0755u) << 16);
  put32At(zip, centralHeaderOf(zip, "SUB/") + 38, (S_IFREG | 0644u) << 16);
  writeBytes(t / "A.EXE", zip);
  auto r = extract(t / "A.EXE", t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(readText(t / "out/DATA.TXT"), "data");
  EXPECT_TRUE(fs::is_directory(t / "out/SUB"));
  EXPECT_EQ(readText(t / "out/SUB/A.TXT"), "a");
}

TEST(SfxExtract, TestModeChecksEveryFileAndWritesNothing) {
  TempFolder t;
  fs::create_directory(t / "out");
  auto archive = packed(t, {rawFile("A.TXT", "alpha"), rawDir("SUB/"), rawFile("SUB/B.TXT", std::string(70000, 'b'))});
  auto r = extract(archive, t / "out", tools::ExtractMode::Test);
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(r.result.files, 2u);
  EXPECT_EQ(r.files, (std::vector<std::string>{"A.TXT", "SUB/B.TXT"}));
  EXPECT_TRUE(namesIn(t / "out").empty());
}

// What the expansion would refuse, the test refuses too, rather than report
// an archive as sound that then stops midway.
TEST(SfxExtract, TestModeRefusesALinkThatLeadsOut) {
  TempFolder t;
  fs::create_directory(t / "out");
  for (const char* target : {"../elsewhere", "/etc", ""}) {
    auto archive = packed(t, {rawFile("A.TXT", "alpha"), rawLink("LINK", target)});
    auto r = extract(archive, t / "out", tools::ExtractMode::Test);
    EXPECT_FALSE(r.result.ok) << target;
    EXPECT_EQ(r.error(), "LINK: refused, a link that leads outside this folder") << target;
  }
  EXPECT_TRUE(namesIn(t / "out").empty());
}

constexpr const char* kOutside = "refused, the name leads outside this folder";
constexpr const char* kLinkOut = "refused, a link that leads outside this folder";
constexpr const char* kThroughLink = "refused, the name passes through a link";
constexpr const char* kSameName = "refused, another entry has the same name";

// A hostile or unusable archive: refused as a whole before anything is
// written, with the entry named and the reason given.
struct RefusedCase {
  const char* what;
  std::vector<RawEntry> entries;
  const char* entry;  // named in the message
  const char* why;
  tools::FailureKind kind = tools::FailureKind::Refused;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class SfxRefuses : public ::testing::TestWithParam<RefusedCase> {};

// The destination box/out of a hostile case: links the user already has
// that point out of it, at its top and in a folder of its own.
void makeHostileBox(const TempFolder& t) {
  fs::create_directories(t / "box/out/DEEP");
  fs::create_directories(t / "box/elsewhere");
  fs::create_directory_symlink(t / "box/elsewhere", t / "box/out/OUTLINK");
  fs::create_directory_symlink(t / "box/elsewhere", t / "box/out/DEEP/INLINK");
}

// Nothing landed outside the destination, not even in the folder the
// user's links point to; nothing at all when the directory told.
void expectHostileBoxUntouched(const TempFolder& t) {
  EXPECT_EQ(namesIn(t / "box"), (std::vector<std::string>{"elsewhere", "out"}));
  EXPECT_TRUE(namesIn(t / "box/elsewhere").empty());
  EXPECT_FALSE(fs::exists("/tmp/QVSFX-EVIL.TXT"));
  EXPECT_EQ(namesIn(t / "box/out"), (std::vector<std::string>{"DEEP", "OUTLINK"}));
  EXPECT_EQ(namesIn(t / "box/out/DEEP"), std::vector<std::string>{"INLINK"});
}

TEST_P(SfxRefuses, AnEntryAndWritesNothing) {
  TempFolder t;
  makeHostileBox(t);
  writeBytes(t / "EVIL.EXE", rawZip(GetParam().entries));
  auto r = extract(t / "EVIL.EXE", t / "box/out");
  EXPECT_FALSE(r.result.ok);
  EXPECT_EQ(r.result.failure.kind, GetParam().kind) << r.error();
  EXPECT_NE(r.error().find(std::string(GetParam().entry) + ": "), std::string::npos) << r.error();
  EXPECT_NE(r.error().find(GetParam().why), std::string::npos) << r.error();
  expectHostileBoxUntouched(t);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, SfxRefuses,
    ::testing::Values(
        RefusedCase{"dotdot", {rawFile("A.TXT", "a"), rawFile("../EVIL.TXT", "x")}, "../EVIL.TXT", kOutside},
        RefusedCase{"dotdot_inside", {rawFile("SUB/../../EVIL.TXT", "x")}, "SUB/../../EVIL.TXT", kOutside},
        RefusedCase{"absolute", {rawFile("/tmp/QVSFX-EVIL.TXT", "x")}, "/tmp/QVSFX-EVIL.TXT", kOutside},
        RefusedCase{"link_out", {rawLink("LINK", "../elsewhere")}, "LINK", kLinkOut},
        RefusedCase{"absolute_link", {rawLink("LINK", "/etc")}, "LINK", kLinkOut},
        RefusedCase{"link_up_from_its_folder",
                    {rawFile("share/tool.sh", "x"), rawLink("bin/tool", "../../tool.sh")},
                    "bin/tool",
                    kLinkOut},
        RefusedCase{"link_through_a_link_to_itself", {rawLink("a", "."), rawLink("b", "a/..")}, "b", kLinkOut},
        RefusedCase{"link_through_users_link", {rawLink("X", "OUTLINK/..")}, "X", kLinkOut},
        // qvdata/d is made as QVDATA/d, the way M goes.
        RefusedCase{"link_through_a_folder_spelled_two_ways",
                    {rawDir("QVDATA/"), rawLink("qvdata/d", ".."), rawLink("M", "QVDATA/d/../x")},
                    "M",
                    kLinkOut},
        RefusedCase{"links_in_a_circle",
                    {rawLink("a", "b/x"), rawLink("b", "a")},
                    "a",
                    "refused, a link that leads round in a circle"},
        RefusedCase{"through_own_link",
                    {rawDir("SUB/"), rawLink("LINK", "SUB"), rawFile("LINK/EVIL.TXT", "x")},
                    "LINK/EVIL.TXT",
                    kThroughLink},
        RefusedCase{"through_users_link", {rawFile("OUTLINK/EVIL.TXT", "x")}, "OUTLINK/EVIL.TXT", kThroughLink},
        RefusedCase{"link_target_too_long",
                    {rawLink("LINK", std::string(5000, 'a'))},
                    "LINK",
                    "refused, the link's target is too long"},
        RefusedCase{
            "through_users_link_by_another_case", {rawFile("outlink/EVIL.TXT", "x")}, "outlink/EVIL.TXT", kThroughLink},
        RefusedCase{
            "through_users_link_below", {rawFile("DEEP/INLINK/EVIL.TXT", "x")}, "DEEP/INLINK/EVIL.TXT", kThroughLink},
        RefusedCase{"through_users_link_below_into_a_folder",
                    {rawDir("DEEP/INLINK/SUB/"), rawFile("DEEP/INLINK/SUB/EVIL.TXT", "x")},
                    "DEEP/INLINK/SUB/",
                    kThroughLink},
        RefusedCase{"device", {{"TTY", "", S_IFCHR | 0666}}, "TTY", "refused, not a plain file"},
        RefusedCase{"socket", {{"SOCK", "", S_IFSOCK | 0666}}, "SOCK", "refused, not a plain file"},
        RefusedCase{"duplicate", {rawFile("A.TXT", "one"), rawFile("A.TXT", "two")}, "A.TXT", kSameName},
        RefusedCase{"case_only",
                    {rawFile("QV.BAT", "one"), rawFile("B.TXT", "b"), rawFile("qv.bat", "two")},
                    "qv.bat",
                    kSameName},
        RefusedCase{"folder_and_file", {rawDir("SUB/"), rawFile("./SUB", "file")}, "SUB", kSameName},
        RefusedCase{
            "file_named_as_a_folder_by_case", {rawFile("SUB/A.TXT", "a"), rawFile("sub", "x")}, "sub", kSameName}),
    [](const auto& info) { return std::string(info.param.what); });

// What a destination holds before the archive comes, made for a test.
struct Existing {
  enum Kind { Folder, File, Link, Fifo } kind;
  const char* path;
  const char* target = "";  // a link's
};

void makeExisting(const fs::path& dest, const std::vector<Existing>& there) {
  for (const Existing& x : there) {
    fs::path p = dest / x.path;
    fs::create_directories(p.parent_path());
    switch (x.kind) {
      case Existing::Folder: fs::create_directories(p); break;
      case Existing::File: writeText(p, "the user's own\n"); break;
      case Existing::Link: fs::create_symlink(x.target, p); break;
      case Existing::Fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; break;
    }
  }
}

// Everything below `root` as it is, links not followed: each name with
// what it is, a file's contents, a link's target.
std::vector<std::string> snapshotOf(const fs::path& root) {
  std::vector<std::string> all;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      all.push_back(name + " -> " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      all.push_back(name + "/");
    } else if (!it->is_regular_file()) {
      all.push_back(name + " (neither file nor folder)");  // a FIFO is not opened
    } else {
      all.push_back(name + ": " + readText(it->path()));
    }
  }
  std::sort(all.begin(), all.end());
  return all;
}

// An archive refused because of what the destination already holds: a
// name there in another letter case is the one the entry is written as, so
// a link is followed through the names as they will really be, and through
// the links already there. The test and the expansion refuse alike, in the
// library and in the program with -d, before anything is written.
struct FilledCase {
  const char* what;
  std::vector<Existing> there;
  std::vector<RawEntry> entries;
  const char* entry;  // named in the message
  const char* why;
  tools::FailureKind kind = tools::FailureKind::Refused;
};
void PrintTo(const FilledCase& c, std::ostream* os) { *os << c.what; }

class SfxRefusesInAFilledFolder : public ::testing::TestWithParam<FilledCase> {};

TEST_P(SfxRefusesInAFilledFolder, InTheTestAndTheExpansionAlike) {
  const FilledCase& c = GetParam();
  TempFolder t;
  fs::create_directories(t / "box/out");
  makeExisting(t / "box/out", c.there);
  writeBytes(t / "EVIL.EXE", rawZip(c.entries));
  const std::vector<std::string> before = snapshotOf(t / "box");
  const std::string message = std::string(c.entry) + ": " + c.why;
  for (auto mode : {tools::ExtractMode::Test, tools::ExtractMode::Expand}) {
    auto r = extract(t / "EVIL.EXE", t / "box/out", mode);
    EXPECT_FALSE(r.result.ok) << static_cast<int>(mode);
    EXPECT_EQ(r.result.failure.kind, c.kind) << r.error();
    EXPECT_EQ(r.error(), message);
    EXPECT_EQ(snapshotOf(t / "box"), before);
  }
  // The stub itself, told the folder with -d.
  std::vector<char> stub = readBytes(QV_SFX_BINARY);
  std::vector<char> zip = rawZip(c.entries);
  stub.insert(stub.end(), zip.begin(), zip.end());
  writeBytes(t / "EVIL.EXE", stub);
  ::chmod((t / "EVIL.EXE").c_str(), 0755);
  for (const char* test : {"-t", ""}) {
    std::vector<std::string> argv{(t / "EVIL.EXE").string(), "-d", "box/out"};
    if (*test) argv.emplace_back(test);
    std::string out;
    EXPECT_EQ(runProgram(argv, t.path(), &out), 1) << out;
    EXPECT_NE(out.find("  ERROR: " + message + "\n"), std::string::npos) << out;
    EXPECT_EQ(snapshotOf(t / "box"), before);
  }
}

// The same through the Windows stub under wine, which sees the user's links
// as reparse points and refuses link entries: refused, whether the
// destination is the working folder or named by -d, by -t as by the
// expansion; -t changes nothing, the expansion nothing outside it.
TEST_P(SfxRefusesInAFilledFolder, ByTheWindowsStubToo) {
  const FilledCase& c = GetParam();
  TempFolder t;
  fs::path exe = windowsSelfExtractor(rawZip(c.entries), t / "EVIL.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  auto outside = [&] {
    std::vector<std::string> all = snapshotOf(t / "box");
    std::erase_if(all, [](const std::string& name) { return name.rfind("out/", 0) == 0; });
    return all;
  };
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "-d out" : "in out");
    fs::remove_all(t / "box");
    fs::create_directories(t / "box/out");
    makeExisting(t / "box/out", c.there);
    const std::vector<std::string> whole = snapshotOf(t / "box");
    const std::vector<std::string> before = outside();
    auto run = [&](bool test, std::string* out) {
      std::vector<std::string> argv{exe.string()};
      if (named) argv.insert(argv.end(), {"-d", "out"});
      if (test) argv.emplace_back("-t");
      return runUnderWine(argv, named ? t / "box" : t / "box/out", out);
    };
    std::string tested;
    std::string expanded;
    EXPECT_EQ(run(true, &tested), 1) << tested;
    EXPECT_EQ(snapshotOf(t / "box"), whole) << tested;
    EXPECT_EQ(run(false, &expanded), 1) << expanded;
    EXPECT_EQ(outside(), before) << expanded;
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, SfxRefusesInAFilledFolder,
                         ::testing::Values(
                             // sub/d is made as SUB/d, the way L goes: L leads to box/escaped.
                             FilledCase{"folder_in_another_case",
                                        {{Existing::Folder, "SUB"}},
                                        {rawLink("sub/d", ".."), rawLink("L", "SUB/d/../escaped")},
                                        "L",
                                        kLinkOut},
                             // readme.txt replaces README.TXT.
                             FilledCase{"file_in_another_case",
                                        {{Existing::File, "README.TXT"}},
                                        {rawLink("readme.txt", "."), rawLink("L", "README.TXT/../escaped")},
                                        "L",
                                        kLinkOut},
                             FilledCase{"folders_three_levels_up",
                                        {{Existing::Folder, "A/B/C"}},
                                        {rawLink("a/b/c/x", "../../.."), rawLink("L", "A/B/C/x/../escaped")},
                                        "L",
                                        kLinkOut},
                             // d replaces the link D, which leads deeper than d does.
                             FilledCase{"link_in_another_case",
                                        {{Existing::Link, "D", "x/y"}},
                                        {rawLink("d", "."), rawLink("L", "D/../..")},
                                        "L",
                                        kLinkOut},
                             // D leads to a FIFO beside the destination.
                             FilledCase{"link_to_a_fifo_outside",
                                        {{Existing::Fifo, "../fifo"}, {Existing::Link, "D", "../fifo"}},
                                        {rawLink("L", "D")},
                                        "L",
                                        kLinkOut},
                             FilledCase{"link_to_a_fifo_on_the_way",
                                        {{Existing::Fifo, "../fifo"}, {Existing::Link, "SUB", "../fifo"}},
                                        {rawFile("A.TXT", "a"), rawFile("sub/x.txt", "x")},
                                        "sub/x.txt",
                                        kThroughLink},
                             FilledCase{"link_on_the_way_in_another_case",
                                        {{Existing::Folder, "REAL"}, {Existing::Link, "sub", "REAL"}},
                                        {rawFile("A.TXT", "a"), rawFile("SUB/B.TXT", "b")},
                                        "SUB/B.TXT",
                                        kThroughLink},
                             FilledCase{"file_where_a_folder_goes",
                                        {{Existing::File, "SUB"}},
                                        {rawFile("A.TXT", "a"), rawFile("sub/B.TXT", "b")},
                                        "sub/B.TXT",
                                        "cannot open its folder: Not a directory",
                                        tools::FailureKind::System},
                             FilledCase{"folder_where_a_file_goes",
                                        {{Existing::Folder, "qv.bat"}},
                                        {rawFile("A.TXT", "a"), rawFile("QV.BAT", "new")},
                                        "QV.BAT",
                                        "refused, a folder of that name is there already"},
                             FilledCase{"folder_where_a_link_goes",
                                        {{Existing::Folder, "LIB/x"}},
                                        {rawFile("A.TXT", "a"), rawLink("lib", "A.TXT")},
                                        "lib",
                                        "refused, a folder of that name is there already"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A link already there is followed as the system will follow it, by the
// test as by the expansion: D/../.. is the folder itself.
TEST(SfxExtract, FollowsALinkAlreadyThereAsTheSystemWill) {
  TempFolder t;
  fs::create_directories(t / "out/x/y");
  fs::create_symlink("x/y", t / "out/D");
  writeBytes(t / "A.EXE", rawZip({rawLink("M", "D/../..")}));
  for (auto mode : {tools::ExtractMode::Test, tools::ExtractMode::Expand}) {
    auto r = extract(t / "A.EXE", t / "out", mode);
    EXPECT_TRUE(r.result.ok) << r.error();
  }
  EXPECT_EQ(fs::canonical(t / "out/M"), fs::canonical(t / "out"));
}

// Archives whose entries share bytes or whose local headers tell another
// story than the directory: refused as damaged before anything is written,
// naming the entries.
struct LayoutCase {
  const char* what;
  std::vector<char> (*build)();
  const char* message;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

// A stored entry whose recorded sizes take in the next entry, header and all.
std::vector<char> storedHoldsNext() {
  auto zip = rawZip({rawFile("A.TXT", "aaaa", true), rawFile("B.TXT", "bbbb", true)});
  std::uint32_t span = static_cast<std::uint32_t>(entryDataOffset(zip, "B.TXT") + 4 - entryDataOffset(zip, "A.TXT"));
  for (std::size_t sizes : {centralHeaderOf(zip, "A.TXT") + 20, localHeaderOf(zip, "A.TXT") + 18}) {
    put32At(zip, sizes, span);
    put32At(zip, sizes + 4, span);
  }
  return zip;
}

std::vector<char> localNameDiffers() {
  auto zip = rawZip({rawFile("A.TXT", "a"), rawFile("B.TXT", "b")});
  zip[localHeaderOf(zip, "B.TXT") + 30] = 'C';
  return zip;
}

std::vector<char> localMethodDiffers() {
  auto zip = rawZip({rawFile("A.TXT", "a"), rawFile("B.TXT", "b", true)});
  put16At(zip, localHeaderOf(zip, "B.TXT") + 8, 8);
  return zip;
}

std::vector<char> localSizeDiffers() {
  auto zip = rawZip({rawFile("A.TXT", "alpha")});
  put32At(zip, localHeaderOf(zip, "A.TXT") + 22, 500000);
  return zip;
}

// The end record of a ZIP: where it starts.
std::size_t endRecordOf(const std::vector<char>& zip) { return zip.size() - 22; }

std::vector<char> zip64SizesMissing() {
  auto zip = rawZip({rawFile("A.TXT", "a"), rawFile("B.TXT", "b")});
  put32At(zip, centralHeaderOf(zip, "B.TXT") + 24, 0xffffffffu);
  return zip;
}

std::vector<char> entryOutsideTheArchive() {
  auto zip = rawZip({rawFile("A.TXT", "a"), rawFile("B.TXT", "b")});
  put32At(zip, centralHeaderOf(zip, "B.TXT") + 42, 0x7fffffffu);
  return zip;
}

// An end record that counts fewer entries than its directory holds.
std::vector<char> endRecordCounts(unsigned count) {
  auto zip = rawZip({rawFile("A.TXT", "a"), rawFile("B.TXT", "b")});
  put16At(zip, endRecordOf(zip) + 8, count);
  put16At(zip, endRecordOf(zip) + 10, count);
  return zip;
}

std::vector<char> directoryEntryDamaged() {
  auto zip = rawZip({rawFile("A.TXT", "a"), rawFile("B.TXT", "b")});
  zip[centralHeaderOf(zip, "B.TXT") + 3] = 0x7f;
  return zip;
}

class SfxRefusesLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SfxRefusesLayout, BeforeWritingAnything) {
  TempFolder t;
  fs::create_directory(t / "out");
  writeBytes(t / "X.EXE", GetParam().build());
  for (auto mode : {tools::ExtractMode::Expand, tools::ExtractMode::Test}) {
    auto r = extract(t / "X.EXE", t / "out", mode);
    EXPECT_FALSE(r.result.ok);
    EXPECT_EQ(r.result.failure.kind, tools::FailureKind::Damaged);
    EXPECT_EQ(r.error(), GetParam().message);
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(namesIn(t / "out").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, SfxRefusesLayout,
    ::testing::Values(
        LayoutCase{"shared_header", [] { return sharedHeaderZip(100, 1 << 20); },
                   "F001.DAT: damaged in the archive: it overlaps F000.DAT (entries that share their bytes)"},
        LayoutCase{"stored_entry_holds_the_next", storedHoldsNext,
                   "B.TXT: damaged in the archive: it overlaps A.TXT (entries that share their bytes)"},
        LayoutCase{"local_name_differs", localNameDiffers,
                   "B.TXT: damaged in the archive: its local header does not "
                   "match the directory"},
        LayoutCase{"local_method_differs", localMethodDiffers,
                   "B.TXT: damaged in the archive: its local header does not match the directory"},
        LayoutCase{"local_size_differs", localSizeDiffers,
                   "A.TXT: damaged in the archive: its local header does not match the directory"},
        LayoutCase{"zip64_sizes_missing", zip64SizesMissing,
                   "B.TXT: damaged in the archive: its ZIP64 sizes are missing"},
        LayoutCase{"entry_outside_the_archive", entryOutsideTheArchive,
                   "B.TXT: damaged in the archive: it lies outside the archive"},
        LayoutCase{"end_record_counts_none", [] { return endRecordCounts(0); },
                   "the archive is damaged: its end record counts fewer entries (0) than its directory holds"},
        LayoutCase{"end_record_counts_fewer", [] { return endRecordCounts(1); },
                   "the archive is damaged: its end record counts fewer entries (1) than its directory holds"},
        LayoutCase{"end_record_counts_more", [] { return endRecordCounts(3); },
                   "the archive is damaged: its end record counts more entries (3) than its directory holds"},
        LayoutCase{"directory_entry_damaged", directoryEntryDamaged,
                   "the archive is damaged: the entry after A.TXT in its directory is damaged"}),
    [](const auto& info) { return std::string(info.param.what); });

// The same archives through the Windows stub under wine: refused with the
// entry named, nothing written, whether the destination is the working
// folder or named by -d (wine shows the user's links as reparse points).
TEST_P(SfxRefuses, ByTheWindowsStubToo) {
  TempFolder t;
  makeHostileBox(t);
  fs::path exe = windowsSelfExtractor(rawZip(GetParam().entries), t / "EVIL.EXE");
  if (exe.empty()) GTEST_SKIP() << "no QV_WINDOWS_BUILD or no wine: run by the windows build";
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "-d out" : "in out");
    std::string out;
    EXPECT_EQ(named ? runUnderWine({exe.string(), "-d", "out"}, t / "box", &out)
                    : runUnderWine({exe.string()}, t / "box/out", &out),
              1)
        << out;
    // A link entry is refused as one first, before what passes through it.
    if (out.find("links are not supported here") == std::string::npos) {
      EXPECT_NE(out.find(std::string(GetParam().entry) + ": refused, "), std::string::npos) << out;
    }
    expectHostileBoxUntouched(t);
  }
}

// Entries that are sound but that this stub cannot expand, marked as such
// by changing their directory entry.
TEST(SfxExtract, NamesAnEncryptedEntryOrAnUnsupportedMethod) {
  TempFolder t;
  fs::create_directory(t / "out");
  for (bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted);
    auto zip = rawZip({rawFile("FIRST.TXT", "first"), rawFile("SECRET.DAT", "data")});
    // Both headers say so, as in an archive written that way.
    for (std::size_t header : {centralHeaderOf(zip, "SECRET.DAT") + 2, localHeaderOf(zip, "SECRET.DAT")}) {
      if (encrypted) {
        put16At(zip, header + 6, 1);
      } else {
        put16At(zip, header + 8, 9);  // deflate64
      }
    }
    writeBytes(t / "X.EXE", zip);
    auto r = extract(t / "X.EXE", t / "out");
    EXPECT_FALSE(r.result.ok);
    EXPECT_EQ(r.result.failure.kind, tools::FailureKind::Unsupported);
    EXPECT_EQ(r.error(), encrypted ? "SECRET.DAT: encrypted archives are not supported"
                                   : "SECRET.DAT: unsupported compression method 9");
    EXPECT_TRUE(namesIn(t / "out").empty());
  }
}

TEST(SfxExtract, ShowsControlCharactersInNamesEscaped) {
  TempFolder t;
  fs::create_directory(t / "out");
  writeBytes(t / "X.EXE", rawZip({rawFile("A\x1b[2J.TXT", "x"), rawFile("../\x1b]0;owned\x07", "x")}));
  auto r = extract(t / "X.EXE", t / "out");
  EXPECT_FALSE(r.result.ok);
  EXPECT_EQ(r.error(), std::string("../\\x1b]0;owned\\x07: ") + kOutside);
}

TEST(SfxExtract, ShowsUtf8NamesAsTheyAre) {
  TempFolder t;
  fs::create_directory(t / "out");
  const std::string name =
      "Stra\xc3\x9f"
      "e.txt";
  writeBytes(t / "X.EXE", rawZip({rawFile(name, "x"), rawFile("Stra\xdf"
                                                              "e.txt",
                                                              "latin-1")}));
  auto r = extract(t / "X.EXE", t / "out");
  ASSERT_TRUE(r.result.ok) << r.error();
  EXPECT_EQ(r.files, (std::vector<std::string>{name, "Stra\\xdfe.txt"}));
}

// Damage to the archive: the damaged file is not written, an older file of
// that name stays as it was, no temporary file is left, and the failure
// names the file and says "damaged".
enum class Damage { StoredData, DeflatedData, DeflatedCrc, HugeSize, LargeFileData };
struct DamageCase {
  const char* what;
  Damage damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

// Replaces every copy of the CRC recorded for `name` by another value: the
// data inflates cleanly and only the CRC check can tell.
void falsifyCrc(std::vector<char>& zip, const std::string& name) {
  std::size_t central = centralHeaderOf(zip, name);
  std::string bytes(zip.begin(), zip.end());
  std::string crc = bytes.substr(central + 16, 4);
  std::string other = crc;
  other[0] = static_cast<char>(other[0] ^ 0x01);
  int replaced = 0;
  for (std::size_t at = bytes.find(crc); at != std::string::npos; at = bytes.find(crc, at + 4)) {
    std::copy(other.begin(), other.end(), zip.begin() + static_cast<long>(at));
    ++replaced;
  }
  ASSERT_GE(replaced, 2);
}

class SfxDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SfxDamage, LeavesNoPartialFile) {
  TempFolder t;
  writeText(t / "out/QVDATA.DBF", "old data\n");
  std::string data;
  int lines = GetParam().damage == Damage::LargeFileData ? 100000 : 2000;
  for (int i = 0; i < lines; ++i) data += "line " + std::to_string(i) + "\n";
  Damage damage = GetParam().damage;
  auto zip = rawZip({rawFile("FIRST.TXT", "good"), rawFile("QVDATA.DBF", data, damage == Damage::StoredData)});
  switch (damage) {
    case Damage::StoredData: zip[entryDataOffset(zip, "QVDATA.DBF") + 4000] ^= 0x20; break;
    case Damage::DeflatedData:
    case Damage::LargeFileData: zip[entryDataOffset(zip, "QVDATA.DBF") + 40] ^= 0x20; break;
    case Damage::DeflatedCrc: falsifyCrc(zip, "QVDATA.DBF"); break;
    case Damage::HugeSize:
      put32At(zip, centralHeaderOf(zip, "QVDATA.DBF") + 24, 0xfffffff0u);
      put32At(zip, localHeaderOf(zip, "QVDATA.DBF") + 22, 0xfffffff0u);
      break;
  }
  writeBytes(t / "BAD.EXE", zip);

  auto r = extract(t / "BAD.EXE", t / "out");
  EXPECT_FALSE(r.result.ok);
  EXPECT_EQ(r.result.failure.kind, tools::FailureKind::Damaged);
  EXPECT_EQ(r.error().rfind("QVDATA.DBF: damaged in the archive", 0), 0u) << r.error();
  if (damage == Damage::StoredData || damage == Damage::DeflatedCrc) {
    EXPECT_NE(r.error().find("CRC"), std::string::npos) << r.error();
  }
  EXPECT_EQ(readText(t / "out/QVDATA.DBF"), "old data\n");
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"FIRST.TXT", "QVDATA.DBF"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SfxDamage,
                         ::testing::Values(DamageCase{"stored_data", Damage::StoredData},
                                           DamageCase{"deflated_data", Damage::DeflatedData},
                                           DamageCase{"deflated_crc", Damage::DeflatedCrc},
                                           DamageCase{"huge_declared_size", Damage::HugeSize},
                                           DamageCase{"large_file_data", Damage::LargeFileData}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SfxExtract, RefusesAnArchiveCutShort) {
  TempFolder t;
  std::string data(50000, 'q');
  auto zip = rawZip({rawFile("A.TXT", "alpha"), rawFile("B.TXT", data)});
  for (std::size_t keep : {zip.size() - 10, zip.size() / 2, std::size_t{30}}) {
    SCOPED_TRACE(keep);
    fs::remove_all(t / "out");
    fs::create_directory(t / "out");
    writeBytes(t / "CUT.EXE", std::vector<char>(zip.begin(), zip.begin() + static_cast<long>(keep)));
    auto r = extract(t / "CUT.EXE", t / "out");
    EXPECT_FALSE(r.result.ok);
    EXPECT_EQ(r.result.failure.kind, tools::FailureKind::Damaged) << r.error();
    EXPECT_NE(r.error().find("damaged"), std::string::npos) << r.error();
    EXPECT_TRUE(namesIn(t / "out").empty());
  }
}

TEST(SfxExtract, SaysSoOfAFileWithNoArchive) {
  TempFolder t;
  fs::create_directory(t / "out");
  writeText(t / "PLAIN.EXE", "just a program, nothing appended\n");
  auto r = extract(t / "PLAIN.EXE", t / "out");
  EXPECT_FALSE(r.result.ok);
  EXPECT_EQ(r.result.failure.kind, tools::FailureKind::NoArchive);
  EXPECT_EQ(r.error(), "no archive is appended to this program");
}

TEST(SfxExtract, NamesTheSystemsReasonForAFolderItCannotUse) {
  TempFolder t;
  writeBytes(t / "A.EXE", rawZip({rawFile("A.TXT", "alpha")}));
  auto r = extract(t / "A.EXE", t / "missing");
  EXPECT_FALSE(r.result.ok);
  EXPECT_EQ(r.result.failure.kind, tools::FailureKind::System);
  EXPECT_NE(r.error().find("No such file or directory"), std::string::npos) << r.error();
  // A file where the archive needs a folder.
  writeText(t / "out/SUB", "a file");
  writeBytes(t / "B.EXE", rawZip({rawFile("SUB/B.TXT", "beta")}));
  r = extract(t / "B.EXE", t / "out");
  EXPECT_EQ(r.result.failure.kind, tools::FailureKind::System);
  EXPECT_EQ(r.error(), "SUB/B.TXT: cannot open its folder: Not a directory");
}

}  // namespace
}  // namespace qv::test
