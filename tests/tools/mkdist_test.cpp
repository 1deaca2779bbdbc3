// Building distributions: layouts, equal output for equal input, every
// problem of a tree reported at once, a disk over its capacity, and no trace
// left by a build that fails.
#include <sys/stat.h>

#include "tests/tools/tools_fixture.h"
#include "tools/distribution.h"
#include "tools/sfx_failure.h"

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

tools::TreePlan checked(const fs::path& tree, DiskLayout layout = DiskLayout::Disks) {
  return tools::checkTree(tree, layout);
}

std::vector<tools::BuiltDisk> build(const fs::path& tree, const fs::path& out, DiskLayout layout = DiskLayout::Disks,
                                    std::optional<std::uint64_t> capacity = std::nullopt, bool dryRun = false) {
  auto plan = checked(tree, layout);
  EXPECT_TRUE(plan.problems.empty()) << plan.problems.front();
  return tools::buildDistribution(plan, kStub, layout, capacity, out, dryRun, {});
}

std::vector<std::string> fileNames(const tools::BuiltDisk& d) {
  std::vector<std::string> names;
  for (const auto& f : d.files) names.push_back(f.name);
  return names;
}

// A name is shown whole, however short it is and however many of its
// characters are escaped.
TEST(Mkdist, ShownNamesAreWhole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c", "c"}, {"", ""}, {"\x01", "\\x01"}, {"a\x1b\x1b", "a\\x1b\\x1b"}, {"\\", "\\\\"}, {"QV.BAT", "QV.BAT"}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(tools::shown(name), expected);
}

// Where a name does not fit the stub's room for it, it is cut short with
// "...", at the start of a character; what fits exactly is whole.
TEST(Mkdist, TheStubCutsANameTooLongForItsRoom) {
  char out[16];
  const std::string fits(15, 'x');
  EXPECT_EQ(std::string(tools::shownName(fits.data(), fits.size(), out, sizeof out)), fits);
  const std::string longer = "abcdefghijklmnop";
  EXPECT_EQ(std::string(tools::shownName(longer.data(), longer.size(), out, sizeof out)), "abcdefghijkl...");
  // An escape that does not fit whole is left out whole.
  EXPECT_EQ(std::string(tools::shownName("abcdefghijk\x1bz", 13, out, sizeof out)), "abcdefghijk...");
}

TEST(Mkdist, DiskLayoutPutsEachFileOnItsDisk) {
  TempFolder t;
  makeTree(t / "tree");
  auto plan = checked(t / "tree");
  ASSERT_TRUE(plan.problems.empty());
  int packed = 0;
  tools::BuildProgress progress;
  progress.packed = [&](const tools::ArchivePlan&, const tools::BuiltFile&) { ++packed; };
  auto disks =
      tools::buildDistribution(plan, kStub, DiskLayout::Disks, tools::kHighDensityCapacity, t / "out", false, progress);
  EXPECT_EQ(packed, 4);
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_EQ(fileNames(disks[0]), (std::vector<std::string>{"QV_FILES.DOC", "QV_FEATU.DOC", "QV_READ.ME", "QV_INVOI",
                                                           "QV_LICEN.DOC", "QUENVIS1.EXE"}));
  EXPECT_EQ(fileNames(disks[1]), (std::vector<std::string>{"QUENVIS2.EXE"}));
  EXPECT_EQ(fileNames(disks[2]), (std::vector<std::string>{"QUENVIS3.EXE", "MANUALS.EXE"}));
  EXPECT_EQ(namesIn(t / "out"), (std::vector<std::string>{"DISK1", "DISK2", "DISK3"}));
  EXPECT_EQ(namesIn(t / "out/DISK3"), (std::vector<std::string>{"MANUALS.EXE", "QUENVIS3.EXE"}));
  EXPECT_TRUE(isExecutable(t / "out/DISK1/QUENVIS1.EXE"));
  EXPECT_FALSE(isExecutable(t / "out/DISK1/QV_READ.ME"));
  EXPECT_EQ(readText(t / "out/DISK1/QV_INVOI"), "document QV_INVOI\n");
  EXPECT_EQ(fs::file_size(t / "out/DISK3/MANUALS.EXE"), disks[2].files[1].size);
  // Every archive starts with the stub; nothing of the build is left beside.
  auto archive = readBytes(t / "out/DISK2/QUENVIS2.EXE");
  EXPECT_TRUE(std::equal(kStub.begin(), kStub.end(), archive.begin()));
  EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"out", "tree"}));
}

TEST(Mkdist, SingleLayoutPutsEverythingInOneFolderBesideOtherFiles) {
  TempFolder t;
  makeTree(t / "tree");
  writeText(t / "out/QUENVIS1.EXE", "an older build");
  writeText(t / "out/NOTES.TXT", "the author's own");
  build(t / "tree", t / "out", DiskLayout::Single);
  EXPECT_EQ(namesIn(t / "out"),
            (std::vector<std::string>{"MANUALS.EXE", "NOTES.TXT", "QUENVIS1.EXE", "QUENVIS2.EXE", "QUENVIS3.EXE",
                                      "QV_FEATU.DOC", "QV_FILES.DOC", "QV_INVOI", "QV_LICEN.DOC", "QV_READ.ME"}));
  EXPECT_NE(readText(t / "out/QUENVIS1.EXE"), "an older build");
  EXPECT_EQ(readText(t / "out/NOTES.TXT"), "the author's own");
}

TEST(Mkdist, DryRunWorksOutTheSizesAndWritesNothing) {
  TempFolder t;
  makeTree(t / "tree");
  auto planned = build(t / "tree", t / "dry", DiskLayout::Disks, std::nullopt, true);
  auto built = build(t / "tree", t / "out");
  EXPECT_FALSE(fs::exists(t / "dry"));
  ASSERT_EQ(planned.size(), built.size());
  for (std::size_t d = 0; d < built.size(); ++d) {
    for (std::size_t f = 0; f < built[d].files.size(); ++f) {
      EXPECT_EQ(planned[d].files[f].size, built[d].files[f].size) << built[d].files[f].name;
    }
  }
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
  build(t / "a", t / "one");
  ::setenv("TZ", "Asia/Tokyo", 1);
  build(t / "b", t / "two");
  ::unsetenv("TZ");
  for (const char* f : {"DISK1/QUENVIS1.EXE", "DISK2/QUENVIS2.EXE", "DISK3/QUENVIS3.EXE", "DISK3/MANUALS.EXE"}) {
    EXPECT_EQ(readBytes(t / "one" / f), readBytes(t / "two" / f)) << f;
  }
}

TEST(Mkdist, StoresUpperCaseNamesInSortedOrderAndWarnsOfEmptyFolders) {
  TempFolder t;
  writeText(t / "f/zeta.txt", "z");
  writeText(t / "f/Alpha.Doc", "a");
  writeText(t / "f/SUB/inner.txt", "i");
  fs::create_directories(t / "f/EMPTY");
  std::vector<std::string> problems, warnings;
  auto members = tools::collectMembers(t / "f", problems, warnings);
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.DOC", "EMPTY/", "SUB/", "SUB/INNER.TXT", "ZETA.TXT"}));
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("EMPTY is an empty folder"), std::string::npos) << warnings[0];
}

TEST(Mkdist, ReportsEveryProblemOfATreeInOneRun) {
  TempFolder t;
  makeTree(t / "tree");
  writeText(t / "outside.txt", "not the tree's");
  writeText(t / "tree/QUENVIS2/LONGNAME1.TXT", "x");
  writeText(t / "tree/QUENVIS2/READ ME.TXT", "x");
  writeText(t / "tree/QUENVIS1/A\x1b[2J", "x");
  writeText(t / "tree/QUENVIS1/qv.bat", "a second QV.BAT");
  fs::create_symlink(t / "outside.txt", t / "tree/QUENVIS3/LINK.TXT");
  ASSERT_EQ(::mkfifo((t / "tree/QUENVIS3/PIPE").c_str(), 0644), 0);
  fs::remove(t / "tree/QV_INVOI");
  fs::remove_all(t / "tree/MANUALS/QVMANUAL.DOC");
  writeText(t / "tree/EXTRA.TXT", "left out");
  auto plan = checked(t / "tree");
  std::string all;
  for (const auto& p : plan.problems) all += p + "\n";
  for (const char* expected : {"\"LONGNAME1.TXT\" in ", "\"READ ME.TXT\" in ", "\"A\\x1b[2J\" in ",
                               "have the DOS name QV.BAT", "LINK.TXT is a link (to ", "PIPE is a FIFO",
                               "the read-me document QV_INVOI is missing", "MANUALS for MANUALS.EXE holds no files"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  }
  EXPECT_EQ(plan.problems.size(), 8u) << all;
  EXPECT_EQ(all.find('\x1b'), std::string::npos);
  ASSERT_EQ(plan.warnings.size(), 1u);
  EXPECT_NE(plan.warnings[0].find("EXTRA.TXT is left out"), std::string::npos) << plan.warnings[0];
}

TEST(Mkdist, RefusesATreeWithAPartMissing) {
  for (const char* part : {"QV_INVOI", "QV_LICEN.DOC", "QUENVIS3", "MANUALS"}) {
    SCOPED_TRACE(part);
    TempFolder t;
    makeTree(t / "tree");
    fs::remove_all(t / "tree" / part);
    auto plan = checked(t / "tree");
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_NE(plan.problems[0].find(part), std::string::npos) << plan.problems[0];
  }
}

TEST(Mkdist, RefusesEveryDiskOverItsCapacityAndLeavesNothing) {
  TempFolder t;
  makeTree(t / "tree");
  writeText(t / "tree/QUENVIS3/BIG.DAT", std::string(1 << 16, '\0') + "x");
  auto disks = build(t / "tree", t / "probe");
  std::uint64_t disk3 = disks[2].size();
  EXPECT_NO_THROW(build(t / "tree", t / "full", DiskLayout::Disks, disk3));  // exactly full is fine
  try {
    build(t / "tree", t / "out", DiskLayout::Disks, disks[1].size() - 1);
    FAIL() << "not refused";
  } catch (const tools::DistributionError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("disk 1 needs " + std::to_string(disks[0].size()) + " bytes, "), std::string::npos) << text;
    EXPECT_NE(text.find("disk 3 needs " + std::to_string(disk3) + " bytes, " +
                        std::to_string(disk3 - disks[1].size() + 1) + " more than its capacity of " +
                        std::to_string(disks[1].size() - 1) + " bytes: move files out of QUENVIS3 or MANUALS"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"full", "probe", "tree"}));
}

}  // namespace
}  // namespace qv::test
