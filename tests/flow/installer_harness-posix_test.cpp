// The test machine cleans up after itself and nothing else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/installer_harness.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(InstallerHarness, CleanupRemovesTheRootButLeavesWhatLinksPointAt) {
  std::string pattern = (fs::temp_directory_path() / "qv-outside-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path outside(pattern);
  InstallerHarness::writeFile(outside / "KEEP.TXT", "not the harness's");
  fs::permissions(outside / "KEEP.TXT", fs::perms::owner_read);
  fs::path root;
  {
    InstallerHarness h;
    root = h.root();
    fs::create_symlink(outside / "KEEP.TXT", h.driveFolder('C') / "LINK.TXT");
    fs::create_directory_symlink(outside, h.driveFolder('C') / "OUT");
    fs::permissions(h.driveFolder('C'), fs::perms::owner_read | fs::perms::owner_exec);  // left read-only
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(outside / "KEEP.TXT"));
  EXPECT_EQ(fs::status(outside / "KEEP.TXT").permissions(), fs::perms::owner_read);
  fs::remove_all(outside);
}

}  // namespace
}  // namespace qv::test
