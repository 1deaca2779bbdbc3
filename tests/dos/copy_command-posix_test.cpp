// COPY and what only POSIX hosts have: permission bits, names that differ
// only in case, symbolic links and the *at() calls that follow none of them.
#include <sys/stat.h>

#include "host/file_copy.h"
#include "tests/dos/copy_scene.h"

namespace qv::test {
namespace {

// The copy keeps the source's permission bits, the executable ones
// included, and the owner may always write it: DOS's COPY never carried the
// read-only attribute over. Set-ID bits are rights, not permissions: they
// stay behind.
TEST_F(CopyTest, CopiesKeepThePermissionBitsAndAreWritableByTheOwner) {
  const std::vector<std::pair<mode_t, mode_t>> modes = {{0750, 0750}, {0644, 0644}, {0444, 0644}, {0555, 0755},
                                                        {0400, 0600}, {0511, 0711}, {06755, 0755}};
  for (const auto& [from, to] : modes) {
    const std::string name = "M" + std::to_string(from) + ".EXE";
    file("A", name, "program", from);
    run("COPY A:" + name + " C:\\DIR");
    struct stat info {};
    ASSERT_EQ(::stat(host("A", name).c_str(), &info), 0);
    ASSERT_EQ(info.st_mode & 07777, from) << "the source changed";
    ASSERT_EQ(::stat(host("C", "DIR/" + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, to) << std::oct << from;
  }
}

TEST_F(CopyTest, OverwritingKeepsTheHostSpellingAndLeavesNoTemporary) {
  file("C", "DIR/readme.txt", "old text");
  run("COPY SRC.TXT DIR\\README.TXT");
  EXPECT_EQ(screenLines(), Lines{kOne});
  EXPECT_EQ(contents(host("C", "DIR/readme.txt")), "source");
  EXPECT_FALSE(std::filesystem::exists(host("C", "DIR/README.TXT")));
  for (const auto& name : allEntries()) EXPECT_EQ(name.find(".qvcopy"), std::string::npos) << name;
}

TEST_F(CopyTest, EntriesTheDosLayerDoesNotShowAreNeitherCopiedNorReplaced) {
  std::filesystem::create_symlink(host("C", "SRC.TXT"), host("C", "DIR/LINK.TXT"));
  run("COPY A:QV_FILES.DOC C:\\DIR\\LINK.TXT");
  EXPECT_EQ(screenLines(), (Lines{"File creation error", kNone}));
  EXPECT_TRUE(std::filesystem::is_symlink(host("C", "DIR/LINK.TXT")));
  EXPECT_EQ(contents(host("C", "SRC.TXT")), "source");

  console_.clearScreen();
  run("COPY DIR\\LINK.TXT C:\\");
  EXPECT_EQ(screenLines(), (Lines{"File not found - DIR\\LINK.TXT", kNone}));
}

// The copy reads and writes through the folders it checked: a folder
// swapped for a link to somewhere off the drive in the meantime is not
// followed, and the temporary and the file stay in the folder that was checked.
TEST_F(CopyTest, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  std::filesystem::create_directories(root_ / "outside");
  DosFault fault = DosFault::None;
  const std::unique_ptr<DiskDirectory> source = machine_->openDirectory('C', {}, fault);
  const std::unique_ptr<DiskDirectory> target = machine_->openDirectory('C', {"DIR"}, fault);
  ASSERT_TRUE(source && target);
  DosEntry file;
  ASSERT_EQ(source->find("SRC.TXT", file), DosFault::None);
  std::filesystem::rename(host("C", "DIR"), host("C", "KEPT"));
  std::filesystem::create_directory_symlink(root_ / "outside", host("C", "DIR"));

  EXPECT_TRUE(target->copyIn("NEW.TXT", *source, file).ok());
  EXPECT_EQ(contents(host("C", "KEPT/NEW.TXT")), "source");
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "outside"));

  // Through the interpreter, the link is no folder of the drive.
  run("COPY SRC.TXT C:\\DIR\\X.TXT");
  EXPECT_EQ(screenLines(), (Lines{"Path not found", kNone}));
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "outside"));
}

}  // namespace
}  // namespace qv::test
