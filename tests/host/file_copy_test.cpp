#include "host/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/host_folder.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FileWriterTest : public ::testing::Test {
 protected:
  test::TempFolder temp_;
  HostHandle folder_ = host::openFolder(temp_.path());
};

TEST_F(FileWriterTest, ChunksBecomeTheFileOnlyWhenFinished) {
  temp_.file("GAME.DAT", "old");
  {
    FileWriter writer(folder_.get(), "GAME.DAT");
    ASSERT_EQ(writer.status().outcome, CopyOutcome::Copied);
    EXPECT_TRUE(writer.write("new "));
    EXPECT_TRUE(writer.write(std::string(300000, 'x')));
    // Until it is finished the name holds the old file, the data a hidden temporary.
    EXPECT_EQ(contents(temp_ / "GAME.DAT"), "old");
    EXPECT_EQ(temp_.snapshot().size(), 2u);
    EXPECT_EQ(writer.finish().outcome, CopyOutcome::Copied);
  }
  EXPECT_EQ(contents(temp_ / "GAME.DAT"), "new " + std::string(300000, 'x'));
  EXPECT_EQ(temp_.snapshot(), (std::set<std::string>{"GAME.DAT"}));
  // The owner may replace and delete it like any other.
  EXPECT_NE(fs::status(temp_ / "GAME.DAT").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(FileWriterTest, AWriterGivenUpLeavesTheDestinationAsItWas) {
  temp_.file("GAME.DAT", "old");
  {
    FileWriter dropped(folder_.get(), "GAME.DAT");
    dropped.write("half");
    dropped.discard();
    EXPECT_FALSE(dropped.write("more"));
    FileWriter unfinished(folder_.get(), "NEW.DAT");
    unfinished.write("half");
  }
  EXPECT_EQ(temp_.snapshot(), (std::set<std::string>{"GAME.DAT"}));
  EXPECT_EQ(contents(temp_ / "GAME.DAT"), "old");
}

TEST_F(FileWriterTest, AFolderThatCannotBeReachedIsReportedAndNothingIsWritten) {
  const HostHandle none = host::openFolder(temp_ / "NONE");
  ASSERT_FALSE(none.valid());
  FileWriter writer(none.get(), "FILE.DAT");
  EXPECT_EQ(writer.status().outcome, CopyOutcome::DestinationUnwritable);
  EXPECT_NE(writer.status().error, 0);
  EXPECT_FALSE(writer.write("data"));
  EXPECT_EQ(writer.finish().outcome, CopyOutcome::DestinationUnwritable);
  EXPECT_TRUE(temp_.snapshot().empty());
}

}  // namespace
}  // namespace qv
