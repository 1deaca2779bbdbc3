// Building distributions: layouts, equal output for equal input, refusal of
// names that are not 8.3, of a disk over its capacity and of missing parts.
#include <sstream>

#include "tests/tools/tools_fixture.h"
#include "tools/distribution.h"

namespace qv::test {
namespace {

using tools::DiskLayout;

const std::vector<char> kStub = {'#', '!', 's', 't', 'u', 'b', '\n'};

// A small application tree: the five documents and the four folders.
void makeTree(const fs::path& tree) {
  for (const char* doc : {"QV_FILES.DOC", "QV_FEATU.DOC", "QV_READ.ME", "QV_INVOI", "QV_LICEN.DOC"}) {
    writeText(tree / doc, std::string("document ") + doc + "\n");
  }
  writeText(tree / "QUENVIS1/QV.BAT", "#!/bin/sh\necho QV\n", true);
  writeText(tree / "QUENVIS1/QVCONVRT.FXP", "convert\n");
  writeText(tree / "QUENVIS2/FOXPRO1.OVL", "overlay\n");
  writeText(tree / "QUENVIS3/FOXPRORT.EXE", "run-time\n");
  writeText(tree / "MANUALS/QVMANUAL.DOC", "manual\n");
}

std::vector<tools::Disk> plan(const fs::path& tree, DiskLayout layout) {
  std::ostringstream progress;
  return tools::planDistribution(tree, kStub, layout, progress);
}

std::vector<std::string> fileNames(const tools::Disk& d) {
  std::vector<std::string> names;
  for (const auto& f : d.files) names.push_back(f.name);
  return names;
}

std::string refusal(const fs::path& tree, DiskLayout layout = DiskLayout::Disks) {
  try {
    plan(tree, layout);
  } catch (const tools::DistributionError& e) {
    return e.what();
  }
  return "";
}

TEST(Mkdist, DiskLayoutPutsEachFileOnItsDisk) {
  TempFolder t;
  makeTree(t / "tree");
  std::ostringstream progress;
  auto disks = tools::planDistribution(t / "tree", kStub, DiskLayout::Disks, progress);
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_EQ(fileNames(disks[0]), (std::vector<std::string>{"QV_FILES.DOC", "QV_FEATU.DOC", "QV_READ.ME", "QV_INVOI",
                                                           "QV_LICEN.DOC", "QUENVIS1.EXE"}));
  EXPECT_EQ(fileNames(disks[1]), (std::vector<std::string>{"QUENVIS2.EXE"}));
  EXPECT_EQ(fileNames(disks[2]), (std::vector<std::string>{"QUENVIS3.EXE", "MANUALS.EXE"}));
  // One progress line per archive.
  std::string text = progress.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
  EXPECT_NE(text.find("MANUALS.EXE: 1 file(s) packed"), std::string::npos) << text;

  tools::writeDistribution(disks, DiskLayout::Disks, t / "out");
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"DISK1", "DISK2", "DISK3"}));
  EXPECT_EQ(namesIn(t / "out/DISK3"), (std::vector<std::string>{"MANUALS.EXE", "QUENVIS3.EXE"}));
  EXPECT_TRUE(isExecutable(t / "out/DISK1/QUENVIS1.EXE"));
  EXPECT_FALSE(isExecutable(t / "out/DISK1/QV_READ.ME"));
  EXPECT_EQ(readText(t / "out/DISK1/QV_INVOI"), "document QV_INVOI\n");
  // Every archive starts with the stub.
  auto archive = readBytes(t / "out/DISK2/QUENVIS2.EXE");
  EXPECT_TRUE(std::equal(kStub.begin(), kStub.end(), archive.begin()));
}

TEST(Mkdist, SingleLayoutPutsEverythingInOneFolder) {
  TempFolder t;
  makeTree(t / "tree");
  auto disks = plan(t / "tree", DiskLayout::Single);
  ASSERT_EQ(disks.size(), 1u);
  tools::writeDistribution(disks, DiskLayout::Single, t / "out");
  EXPECT_EQ(namesIn(t / "out"),
            (std::vector<std::string>{"MANUALS.EXE", "QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE", "QV_FEATU.DOC",
                                      "QV_FILES.DOC", "QV_INVOI", "QV_LICEN.DOC", "QV_READ.ME"}));
}

TEST(Mkdist, EqualInputGivesEqualBytes) {
  TempFolder t;
  makeTree(t / "a");
  makeTree(t / "b");
  // Different modification times, creation order, case and zone: none of it
  // may reach the output.
  fs::last_write_time(t / "b/QUENVIS1/QV.BAT", fs::last_write_time(t / "b/QUENVIS1/QV.BAT") - std::chrono::hours(900));
  fs::rename(t / "b/QUENVIS1/QVCONVRT.FXP", t / "b/QUENVIS1/qvconvrt.fxp");
  ::setenv("TZ", "America/New_York", 1);
  auto first = plan(t / "a", DiskLayout::Disks);
  ::setenv("TZ", "Asia/Tokyo", 1);
  auto second = plan(t / "b", DiskLayout::Disks);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t d = 0; d < first.size(); ++d) {
    ASSERT_EQ(first[d].files.size(), second[d].files.size());
    for (std::size_t f = 0; f < first[d].files.size(); ++f) {
      EXPECT_EQ(first[d].files[f].bytes, second[d].files[f].bytes) << first[d].files[f].name;
    }
  }
}

TEST(Mkdist, StoresUpperCaseNamesInSortedOrder) {
  TempFolder t;
  writeText(t / "f/zeta.txt", "z");
  writeText(t / "f/Alpha.Doc", "a");
  writeText(t / "f/SUB/inner.txt", "i");
  auto members = tools::collectMembers(t / "f");
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.DOC", "SUB/", "SUB/INNER.TXT", "ZETA.TXT"}));
}

TEST(Mkdist, RefusesNamesThatAreNotDosNames) {
  for (const char* bad : {"LONGNAME1.TXT", "A.B.C", "READ ME.TXT", ".HIDDEN", "FILE.TEXT", "PLUS+.TXT"}) {
    SCOPED_TRACE(bad);
    TempFolder t;
    makeTree(t / "tree");
    writeText(t / "tree/QUENVIS2" / bad, "x");
    std::string why = refusal(t / "tree");
    EXPECT_NE(why.find(std::string("\"") + bad + "\""), std::string::npos) << why;
    EXPECT_NE(why.find("not a valid DOS 8.3 name"), std::string::npos) << why;
  }
}

TEST(Mkdist, RefusesTwoNamesThatAreTheSameInUpperCase) {
  // Inside an archive's folder, and at the top of the tree (a document or
  // an archive's folder), where either of the two could be taken.
  const struct {
    const char* second;
    const char* dosName;
  } cases[] = {{"QUENVIS1/qv.bat", "QV.BAT"}, {"qv_read.me", "QV_READ.ME"}, {"quenvis2/FOXPRO1.OVL", "QUENVIS2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    TempFolder t;
    makeTree(t / "tree");
    writeText(t / "tree" / c.second, "second");
    const std::string why = refusal(t / "tree");
    EXPECT_NE(why.find(std::string("have the DOS name ") + c.dosName), std::string::npos) << why;
  }
}

TEST(Mkdist, RefusesATreeWithAPartMissing) {
  for (const char* part : {"QV_INVOI", "QV_LICEN.DOC", "QUENVIS3", "MANUALS"}) {
    SCOPED_TRACE(part);
    TempFolder t;
    makeTree(t / "tree");
    fs::remove_all(t / "tree" / part);
    EXPECT_NE(refusal(t / "tree").find(part), std::string::npos);
  }
}

TEST(Mkdist, RefusesADiskOverItsCapacityNamingDiskAndSize) {
  TempFolder t;
  makeTree(t / "tree");
  writeText(t / "tree/QUENVIS3/BIG.DAT", std::string(1 << 16, '\0') + "x");
  auto disks = plan(t / "tree", DiskLayout::Disks);
  std::uint64_t disk3 = disks[2].size();
  EXPECT_NO_THROW(tools::checkCapacity(disks, disk3));  // exactly full is fine
  try {
    tools::checkCapacity(disks, disk3 - 1);
    FAIL() << "not refused";
  } catch (const tools::DistributionError& e) {
    EXPECT_EQ(std::string(e.what()), "disk 3 needs " + std::to_string(disk3) + " bytes, more than the capacity of " +
                                         std::to_string(disk3 - 1) + " bytes");
  }
}

}  // namespace
}  // namespace qv::test
