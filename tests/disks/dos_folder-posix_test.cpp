// What a POSIX folder holds beside files and folders (links, pipes), and
// names that differ only in case, which a case-sensitive file system keeps
// apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "disks/dos_folder.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> dosNames(const std::vector<DosEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.dosName + (e.directory ? "/" : ""));
  return names;
}

TEST(DosFolder, LinksAndPipesAreNotVisible) {
  test::TempFolder outside;
  outside.file("SECRET.TXT");
  test::TempFolder disk;
  disk.file("readme.txt");
  fs::create_symlink(outside / "SECRET.TXT", disk / "LINK.TXT");
  fs::create_directory_symlink(outside.path(), disk / "OUT");
  fs::create_symlink(disk / "readme.txt", disk / "INSIDE.TXT");  // even a link within the drive
  ASSERT_EQ(mkfifo((disk / "PIPE").c_str(), 0600), 0);
  EXPECT_EQ(dosNames(readDosFolder(disk.path())), (std::vector<std::string>{"README.TXT"}));
}

TEST(DosFolder, NamesThatFoldTogetherHaveOneDeterministicWinner) {
  test::TempFolder disk;
  disk.file("ReadMe.txt", "mixed");
  disk.file("README.TXT", "upper");
  disk.file("readme.TXT", "lower");
  disk.file("Notes.Doc");
  disk.file("nOTES.DOC");

  const auto entries = readDosFolder(disk.path());
  ASSERT_EQ(dosNames(entries), (std::vector<std::string>{"NOTES.DOC", "README.TXT"}));
  EXPECT_EQ(entries[0].hostName, "Notes.Doc");   // no upper-case spelling: byte order decides
  EXPECT_EQ(entries[1].hostName, "README.TXT");  // the upper-case spelling wins

  const auto found = findDosEntry(disk.path(), "README.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->hostName, "README.TXT");
  EXPECT_FALSE(findDosEntry(disk.path(), "ReadMe.txt"));  // lookups take DOS names only
}

}  // namespace
}  // namespace qv
