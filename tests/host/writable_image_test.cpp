// An image opened to be written: read and written at offsets, never grown,
// and held by one opener at a time (a second open is refused as locked
// until the first is closed).
#include "host/writable_image.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_drive.h"

namespace qv {
namespace {

TEST(WritableImage, ReadsAndWritesInsideTheFileAndHoldsItAlone) {
  test::TempFolder temp;
  const auto path = temp.file("HDD.IMG", std::string(4096, 'a'));
  {
    host::WritableOpened first = host::openWritableImage(path);
    ASSERT_EQ(first.status, host::WritableStatus::opened);
    host::WritableImage& image = *first.image;
    EXPECT_EQ(image.size(), 4096u);
    const std::vector<std::uint8_t> bytes{'x', 'y', 'z'};
    EXPECT_TRUE(image.writeAt(4093, bytes));
    EXPECT_FALSE(image.writeAt(4094, bytes));  // the file never grows
    EXPECT_TRUE(image.flush());
    std::vector<std::uint8_t> back(3);
    EXPECT_TRUE(image.readAt(4093, back));
    EXPECT_EQ(back, bytes);

    // A second writer, of this program or another, is refused while the
    // first holds the image.
    const host::WritableOpened second = host::openWritableImage(path);
    EXPECT_EQ(second.status, host::WritableStatus::locked);
    EXPECT_FALSE(second.image);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content.substr(4093), "xyz");
  // Closed, it can be opened again.
  EXPECT_EQ(host::openWritableImage(path).status, host::WritableStatus::opened);
}

// Nobody may write it (on POSIX hosts, also not the superuser): it is
// read, as an image that takes no writes.
TEST(WritableImage, AFileNobodyMayWriteIsReadOnly) {
  test::TempFolder temp;
  const auto path = temp.file("HDD.IMG", std::string(512, 0));
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(host::openWritableImage(path).status, host::WritableStatus::readOnly);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST(WritableImage, WhatIsNoFileIsNotOpened) {
  test::TempFolder temp;
  EXPECT_EQ(host::openWritableImage(temp / "MISSING.IMG").status, host::WritableStatus::failed);
  EXPECT_EQ(host::openWritableImage(temp.folder("FOLDER.IMG")).status, host::WritableStatus::failed);
}

}  // namespace
}  // namespace qv
