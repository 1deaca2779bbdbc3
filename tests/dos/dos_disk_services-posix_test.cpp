// Deletions among what only POSIX hosts have: names that differ only in
// case, links to files, and permission bits beside the read-only one.
#include <gtest/gtest.h>

#include "tests/dos/disk_services_fixture.h"

namespace qv {
namespace {

TEST(DiskServicesDelete, PatternsDeleteExactlyTheirMatches) {
  const std::vector<std::string> files = {"QVPROG.FOX",  "QV.FOX",  "qvmain.fox",   "QVX.FOXY",   "READ-ME.TXT",
                                          "READ-1",      "READ.ME", "README.TXT",   "QV.BAT",     "qv.bat.orig",
                                          "FOXPRUN.EXE", "FOXPRUN", "FOXPRUNX.EXE", "QV long.fox"};
  const struct {
    const char* pattern;
    std::set<std::string> deleted;
  } cases[] = {
      {"QV*.FOX", {"QVPROG.FOX", "QV.FOX", "qvmain.fox"}},
      {"READ-*.*", {"READ-ME.TXT", "READ-1"}},
      {"QV.BAT", {"QV.BAT"}},
      {"FOXPRUN.*", {"FOXPRUN.EXE", "FOXPRUN"}},
      {"C:\\UP\\qv.bat", {"QV.BAT"}},
  };
  for (const auto& t : cases) {
    test::TempFolder outside;
    outside.file("QVOUT.FOX");
    test::TempFolder c;
    for (const auto& f : files) c.file("UP/" + f);
    c.folder("UP/QVDATA.FOX");
    c.file("QVROOT.FOX");  // the root is not the current directory
    fs::create_symlink(outside / "QVOUT.FOX", c / "UP/QVLINK.FOX");
    std::string error;
    auto machine = DosMachine::create({{{'C', {c.path()}, false}}, c / "UP"}, hostDisks(), error);
    ASSERT_TRUE(machine) << error;
    SimulatedConsole console;
    DosDiskServices services(*machine, console);

    auto expected = c.snapshot();
    for (const auto& d : t.deleted) expected.erase("UP/" + d);
    EXPECT_EQ(services.deleteFiles(t.pattern), ServiceResult{}) << t.pattern;
    EXPECT_EQ(c.snapshot(), expected) << t.pattern;
    EXPECT_TRUE(fs::exists(outside / "QVOUT.FOX"));
    EXPECT_EQ(console.screen().cursorRow(), 1);  // prints nothing
    EXPECT_EQ(services.deleteFiles(t.pattern), ServiceError::FileNotFound) << t.pattern << " twice";
  }
}

TEST_F(DiskServicesTest, OfTwoSpellingsOnlyTheVisibleOneIsDeleted) {
  c.file("QV/README.TXT", "upper");
  c.file("QV/ReadMe.txt", "mixed");
  EXPECT_EQ(services->deleteFiles("READ*.*"), ServiceResult{});
  EXPECT_FALSE(fs::exists(c / "QV/README.TXT"));
  EXPECT_TRUE(fs::exists(c / "QV/ReadMe.txt"));  // a single read: the hidden twin is not touched
}

// As DOS's DEL: read-only matches (nobody may write them) are refused and
// stay, every other match goes, wherever the refused ones come in the order.
TEST_F(DiskServicesTest, ReadOnlyMatchesStayAndEveryOtherMatchIsDeleted) {
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto writable = fs::perms::owner_read | fs::perms::owner_write;
  const std::vector<std::pair<std::string, fs::perms>> files = {{"A.OLD", readOnly},
                                                                {"B.OLD", writable},
                                                                {"C.OLD", readOnly | fs::perms::owner_exec},
                                                                {"D.OLD", writable | fs::perms::owner_exec},
                                                                {"E.OLD", readOnly},
                                                                {"KEEP.NEW", readOnly}};
  for (const auto& [name, mode] : files) fs::permissions(c.file("QV/" + name), mode);
  auto entriesOf = [](const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  };

  EXPECT_EQ(services->deleteFiles("*.OLD"), ServiceError::PermissionDenied);
  EXPECT_EQ(entriesOf(c / "QV"), (std::set<std::string>{"A.OLD", "C.OLD", "E.OLD", "KEEP.NEW"}));
  EXPECT_EQ(fs::status(c / "QV/C.OLD").permissions(), readOnly | fs::perms::owner_exec);  // untouched

  // Only read-only matches left: each is refused again, nothing changes.
  EXPECT_EQ(services->deleteFiles("?.OLD"), ServiceError::PermissionDenied);
  EXPECT_EQ(entriesOf(c / "QV"), (std::set<std::string>{"A.OLD", "C.OLD", "E.OLD", "KEEP.NEW"}));
  EXPECT_EQ(services->deleteFiles("*.NONE"), ServiceError::FileNotFound);
}

}  // namespace
}  // namespace qv
