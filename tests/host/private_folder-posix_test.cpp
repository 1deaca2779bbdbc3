// A program's private folder is the user's alone from the moment it exists,
// whatever the umask lets others have, and a name already taken (a folder,
// or a link someone planted there) is never taken over.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "host/host_paths.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class UmaskOf {
 public:
  explicit UmaskOf(mode_t mask) : before_(::umask(mask)) {}
  ~UmaskOf() { ::umask(before_); }

 private:
  mode_t before_;
};

TEST(PrivateFolder, IsTheOwnersAloneUnderAnOpenUmask) {
  test::TempFolder temp;
  const UmaskOf open(0);
  std::error_code ec;
  ASSERT_TRUE(host::makeNewPrivateFolder(temp / "mine", ec)) << ec.message();
  struct stat made {};
  ASSERT_EQ(::lstat((temp / "mine").c_str(), &made), 0);
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, 0700u);
}

TEST(PrivateFolder, ANameTakenAlreadyIsRefused) {
  test::TempFolder temp;
  const fs::path elsewhere = temp.folder("elsewhere");
  fs::create_directory_symlink(elsewhere, temp / "planted");
  temp.folder("taken");
  for (const char* name : {"planted", "taken"}) {
    std::error_code ec;
    EXPECT_FALSE(host::makeNewPrivateFolder(temp / name, ec)) << name;
    EXPECT_EQ(ec, std::errc::file_exists) << name;
  }
  EXPECT_TRUE(fs::is_symlink(temp / "planted"));
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace qv
