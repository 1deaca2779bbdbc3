// Expanding archives: contents, overwrite, permission bits, refusal of
// hostile entries and of damaged archives without a partial file left.
#include <sstream>

#include "tests/tools/tools_fixture.h"
#include "tools/zip_build.h"
#include "tools/zip_extract.h"

namespace qv::test {
namespace {

using tools::ZipMember;

ZipMember file(std::string name, std::string text, bool exec = false) {
  return {std::move(name), std::vector<char>(text.begin(), text.end()), false, exec};
}

// Writes the archive behind a stand-in stub, the way a distribution holds it.
fs::path packed(const TempFolder& t, std::vector<char> zip, const std::string& prefix = "#!stub\n") {
  EXPECT_TRUE(tools::relocateZip(zip, prefix.size()));
  std::vector<char> whole(prefix.begin(), prefix.end());
  whole.insert(whole.end(), zip.begin(), zip.end());
  fs::path p = t / "ARCHIVE.EXE";
  writeBytes(p, whole);
  return p;
}

tools::ExtractResult extract(const fs::path& archive, const fs::path& dest, std::string* log = nullptr) {
  std::ostringstream out;
  auto r = tools::extractZip(archive, dest, out);
  if (log) *log = out.str();
  return r;
}

TEST(SfxExtract, ExpandsFilesWithContentsAndExecuteBits) {
  TempFolder t;
  fs::create_directory(t / "out");
  std::string big(300000, 'x');  // several blocks of inflated data
  auto archive = packed(t, tools::buildZip({file("QV.BAT", "#!/bin/sh\n", true),
                                            file("QVDATA.DBF", big),
                                            file("EMPTY.TXT", ""),
                                            {"SUB/", {}, true, false},
                                            file("SUB/NOTES.TXT", "notes")}));
  std::string log;
  auto r = extract(archive, t / "out", &log);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.filesWritten, 4);
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"EMPTY.TXT", "QV.BAT", "QVDATA.DBF", "SUB"}));
  EXPECT_EQ(namesIn(t / "out/SUB"), (std::vector<std::string>{"NOTES.TXT"}));
  EXPECT_EQ(readText(t / "out/SUB/NOTES.TXT"), "notes");
  EXPECT_EQ(readText(t / "out/QVDATA.DBF"), big);
  EXPECT_EQ(readText(t / "out/EMPTY.TXT"), "");
  EXPECT_TRUE(isExecutable(t / "out/QV.BAT"));
  EXPECT_FALSE(isExecutable(t / "out/QVDATA.DBF"));
  EXPECT_NE(log.find("Inflating: QV.BAT\n"), std::string::npos) << log;
}

TEST(SfxExtract, ReadsAnArchiveWhoseOffsetsWereNotAdjusted) {
  // A ZIP appended raw to a stub (offsets counted from the ZIP's own start).
  TempFolder t;
  fs::create_directory(t / "out");
  auto zip = tools::buildZip({file("A.TXT", "alpha")});
  std::vector<char> whole(5000, '\x7f');
  whole.insert(whole.end(), zip.begin(), zip.end());
  writeBytes(t / "RAW.EXE", whole);
  auto r = extract(t / "RAW.EXE", t / "out");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(readText(t / "out/A.TXT"), "alpha");
}

TEST(SfxExtract, ReplacesOlderFilesAndKeepsOthers) {
  TempFolder t;
  writeText(t / "out/QV.BAT", "old version, much longer than the new one\n");
  writeText(t / "out/CUSTOMER.DBF", "the user's own\n");
  auto archive = packed(t, tools::buildZip({file("QV.BAT", "new\n", true)}));
  ASSERT_TRUE(extract(archive, t / "out").ok);
  EXPECT_EQ(readText(t / "out/QV.BAT"), "new\n");
  EXPECT_TRUE(isExecutable(t / "out/QV.BAT"));
  EXPECT_EQ(readText(t / "out/CUSTOMER.DBF"), "the user's own\n");
}

TEST(SfxExtract, ReplacesALinkInAFilesPlaceWithoutWritingThroughIt) {
  TempFolder t;
  writeText(t / "outside.txt", "not the archive's\n");
  fs::create_directory(t / "out");
  fs::create_symlink(t / "outside.txt", t / "out/QV.BAT");
  auto archive = packed(t, tools::buildZip({file("QV.BAT", "new\n")}));
  ASSERT_TRUE(extract(archive, t / "out").ok);
  EXPECT_FALSE(fs::is_symlink(t / "out/QV.BAT"));
  EXPECT_EQ(readText(t / "out/QV.BAT"), "new\n");
  EXPECT_EQ(readText(t / "outside.txt"), "not the archive's\n");
}

TEST(SfxExtract, ReplacesAReadOnlyFile) {
  TempFolder t;
  writeText(t / "out/QV.BAT", "old\n");
  ::chmod((t / "out/QV.BAT").c_str(), 0444);
  auto archive = packed(t, tools::buildZip({file("QV.BAT", "new\n")}));
  ASSERT_TRUE(extract(archive, t / "out").ok);
  EXPECT_EQ(readText(t / "out/QV.BAT"), "new\n");
}

struct HostileCase {
  const char* what;
  std::vector<RawEntry> entries;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

class SfxRefuses : public ::testing::TestWithParam<HostileCase> {};

TEST_P(SfxRefuses, AnEntryThatLeadsOutside) {
  TempFolder t;
  fs::create_directories(t / "box/out");
  fs::create_directories(t / "box/elsewhere");
  // A link the user already has that points out of the folder.
  fs::create_directory_symlink(t / "box/elsewhere", t / "box/out/OUTLINK");
  writeBytes(t / "EVIL.EXE", rawZip(GetParam().entries));
  auto r = extract(t / "EVIL.EXE", t / "box/out");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  // Nothing landed outside the destination, not even in the folder the
  // user's own link points to.
  EXPECT_EQ(namesIn(t / "box"), (std::vector<std::string>{"elsewhere", "out"}));
  EXPECT_TRUE(namesIn(t / "box/elsewhere").empty());
  EXPECT_FALSE(fs::exists(t / "EVIL.TXT"));
  EXPECT_FALSE(fs::exists("/tmp/QVSFX-EVIL.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, SfxRefuses,
                         ::testing::Values(HostileCase{"dotdot", {rawFile("../EVIL.TXT", "x")}},
                                           HostileCase{"dotdot inside", {rawFile("SUB/../../EVIL.TXT", "x")}},
                                           HostileCase{"absolute", {rawFile("/tmp/QVSFX-EVIL.TXT", "x")}},
                                           HostileCase{"link out", {rawLink("LINK", "../elsewhere")}},
                                           HostileCase{"absolute link", {rawLink("LINK", "/etc")}},
                                           HostileCase{
                                               "through own link",
                                               {rawDir("SUB/"), rawLink("LINK", "SUB"), rawFile("LINK/EVIL.TXT", "x")}},
                                           HostileCase{"through users link", {rawFile("OUTLINK/EVIL.TXT", "x")}}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           for (char& c : n) {
                             if (c == ' ') c = '_';
                           }
                           return n;
                         });

// Damage to the archive: the damaged file is not written, an older file of
// that name stays as it was, no temporary file is left, and the failure
// names the file.
enum class Damage { StoredData, DeflatedData, DeflatedCrc };
struct DamageCase {
  const char* what;
  Damage damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

// Replaces every copy of the CRC recorded for `name` (central directory and
// data descriptor) by another value: the data inflates cleanly and only the
// CRC check can tell.
void falsifyCrc(std::vector<char>& zip, const std::string& name) {
  std::string bytes(zip.begin(), zip.end());
  std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
  while (central != std::string::npos && bytes.compare(central + 46, name.size(), name) != 0) {
    central = bytes.find(std::string("PK\x01\x02", 4), central + 4);
  }
  ASSERT_NE(central, std::string::npos);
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
  for (int i = 0; i < 2000; ++i) data += "line " + std::to_string(i) + "\n";
  Damage damage = GetParam().damage;
  auto zip = rawZip({rawFile("FIRST.TXT", "good", true), rawFile("QVDATA.DBF", data, damage == Damage::StoredData)});
  switch (damage) {
    case Damage::StoredData: zip[entryDataOffset(zip, "QVDATA.DBF") + 4000] ^= 0x20; break;
    case Damage::DeflatedData: zip[entryDataOffset(zip, "QVDATA.DBF") + 40] ^= 0x20; break;
    case Damage::DeflatedCrc: falsifyCrc(zip, "QVDATA.DBF"); break;
  }
  writeBytes(t / "BAD.EXE", zip);

  auto r = extract(t / "BAD.EXE", t / "out");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("QVDATA.DBF"), std::string::npos) << r.error;
  if (damage != Damage::DeflatedData) {
    EXPECT_NE(r.error.find("CRC"), std::string::npos) << r.error;
  }
  EXPECT_EQ(readText(t / "out/QVDATA.DBF"), "old data\n");
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"FIRST.TXT", "QVDATA.DBF"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SfxDamage,
                         ::testing::Values(DamageCase{"stored_data", Damage::StoredData},
                                           DamageCase{"deflated_data", Damage::DeflatedData},
                                           DamageCase{"deflated_crc", Damage::DeflatedCrc}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SfxExtract, RefusesAnArchiveCutShort) {
  TempFolder t;
  std::string data(50000, 'q');
  auto zip = tools::buildZip({file("A.TXT", "alpha"), file("B.TXT", data)});
  for (std::size_t keep : {zip.size() - 10, zip.size() / 2, std::size_t{30}}) {
    SCOPED_TRACE(keep);
    fs::remove_all(t / "out");
    fs::create_directory(t / "out");
    writeBytes(t / "CUT.EXE", std::vector<char>(zip.begin(), zip.begin() + keep));
    auto r = extract(t / "CUT.EXE", t / "out");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(namesIn(t / "out").empty());
  }
}

TEST(SfxExtract, RefusesAFileWithNoArchive) {
  TempFolder t;
  fs::create_directory(t / "out");
  writeText(t / "PLAIN.EXE", "just a program, nothing appended\n");
  auto r = extract(t / "PLAIN.EXE", t / "out");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("no readable archive"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace qv::test
