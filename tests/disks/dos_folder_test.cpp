#include "disks/dos_folder.h"

#include <gtest/gtest.h>

#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> dosNames(const std::vector<DosEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.dosName + (e.directory ? "/" : ""));
  return names;
}

TEST(DosFolder, OnlyPlainEntriesWithDosNamesAreVisible) {
  test::TempFolder disk;
  disk.file("readme.txt");
  disk.file("QV_INVOI");
  disk.folder("Sub");
  disk.file("LongFileName.txt");
  disk.file("two.dots.txt");
  disk.file("with blank.txt");
  disk.file("caf\xc3\xa9.txt");
  disk.file(".hidden");

  bool readable = false;
  const auto entries = readDosFolder(disk.path(), &readable);
  EXPECT_TRUE(readable);
  EXPECT_EQ(dosNames(entries), (std::vector<std::string>{"QV_INVOI", "README.TXT", "SUB/"}));
  EXPECT_EQ(entries[1].hostName, "readme.txt");
}

TEST(DosFolder, MissingFolderIsUnreadable) {
  test::TempFolder disk;
  bool readable = true;
  EXPECT_TRUE(readDosFolder(disk / "NOPE", &readable).empty());
  EXPECT_FALSE(readable);
}

}  // namespace
}  // namespace qv
