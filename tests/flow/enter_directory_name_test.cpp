#include <gtest/gtest.h>

#include "flow/split_directory_name.h"
#include "flow/steps.h"
#include "tests/flow/dialogue_screens.h"

namespace qv::test {
namespace {

const std::string kField = "\\QV" + std::string(22, ' ');
const std::string kInvalidNotice = "INVALID DIRECTORY NAME !!!!  Press any key  ";

std::map<int, std::string> newInstallAdvice() {
  return {{13, rowWith(10, "For file organization, I recommend the program be installed in")},
          {14, rowWith(10, "its own subdirectory on the C: drive. The default name for the")},
          {15, rowWith(10, "directory is `\\QV' although you may assign any name you desire")},
          {16, rowWith(10, "Directory name examples:      \\QV  or  \\MONEY\\QV  or  \\ANYNAME")},
          {17, rowWith({{10, kDirectoryLabel}, {47, kField}})}};
}

// The directory entry alone on a cleared screen, as the target drive C:
// leaves the state.
RunResult runEntry(InstallerHarness& h, bool upgrading = false) {
  h.state().textBg = 1;
  h.state().upgrading = upgrading;
  h.state().targetDrive = "C:";
  h.state().indent = std::string(9, ' ');
  return h.runSteps([](InstallState& s, Console& c, DiskServices&) {
    c.clearScreen();
    enterDirectoryName(s, c);
  });
}

TEST(DirectoryName, NewInstallationScreenAndTypingOverTheField) {
  InstallerHarness h;
  h.state().textBg = 1;
  h.state().distDrive = "A:";
  h.console().type("c");
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(
        h.screenShows(with(titlePanel(), with(newInstallAdvice(), {
                                                                      {9, rowWith(10, kDistributionQuestion + "A:")},
                                                                      {11, rowWith(10, kNewTargetQuestion)},
                                                                      {12, rowWith(10, " You selected drive C: ")},
                                                                  }))));
    EXPECT_TRUE(regionIs(h, 13, 1, 17, 46, kColourNormal));
    EXPECT_TRUE(regionIs(h, 17, 47, 17, 71, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 17, 72, 25, 80, kColourNormal));
    EXPECT_EQ(h.console().screen().cursorRow(), 17);
    EXPECT_EQ(h.console().screen().cursorCol(), 47);
    EXPECT_TRUE(h.console().screen().cursorVisible());
    c.type("ab");
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    // Typed characters replace the highlighted cells one by one.
    EXPECT_EQ(h.row(17), rowWith({{10, kDirectoryLabel}, {47, "abV"}}));
    EXPECT_TRUE(regionIs(h, 17, 47, 17, 48, kColourNormal));
    EXPECT_TRUE(regionIs(h, 17, 49, 17, 71, kColourHighlight));
    c.type("\r");
  });
  EXPECT_TRUE(h.runSteps([](InstallState& s, Console& c, DiskServices& d) {
                 askTargetDrive(s, c, d);
                 enterDirectoryName(s, c);
               }).returned());
  EXPECT_EQ(h.state().dirPromptRow, 17);
  EXPECT_EQ(h.state().installDir, "\\AB");
  EXPECT_FALSE(h.console().screen().cursorVisible());
}

TEST(DirectoryName, UpgradePromptsOnRow16) {
  InstallerHarness h;
  h.atWait(1, [&](SimulatedConsole& c) {
    EXPECT_TRUE(h.screenShows({{14, rowWith(10, "Enter DIRECTORY name where the previous version of QV was installed")},
                               {16, rowWith({{10, kDirectoryLabel}, {47, kField}})}}));
    EXPECT_TRUE(regionIs(h, 16, 47, 16, 71, kColourHighlight));
    EXPECT_EQ(h.console().screen().cursorRow(), 16);
    EXPECT_EQ(h.console().screen().cursorCol(), 47);
    c.type("old\r");
  });
  EXPECT_TRUE(runEntry(h, true).returned());
  EXPECT_EQ(h.state().dirPromptRow, 16);
  EXPECT_EQ(h.state().installDir, "\\OLD");
}

TEST(DirectoryName, AcceptedEntriesAndTheirLevels) {
  struct Case {
    std::string typed;
    std::string installDir, level1, level2, level3;
  };
  const Case cases[] = {
      {"", "\\QV", "\\QV", "", ""},
      {"qv", "\\QV", "\\QV", "", ""},
      {"\\MONEY\\QV", "\\MONEY\\QV", "\\MONEY", "QV", ""},
      {"money\\qv", "\\MONEY\\QV", "\\MONEY", "QV", ""},
      {"ab\\cd\\ef", "\\AB\\CD\\EF", "\\AB", "CD", "EF"},
      {"\\A\\B\\C\\D", "\\A\\B\\C\\D", "\\A", "B", "C\\D"},
      {"\\A\\B\\C\\D\\E", "\\A\\B\\C\\D\\E", "\\A", "B", "C\\D\\E"},
      {"\\A\\", "\\A\\", "\\A", "", ""},
      {"\\A\\B\\", "\\A\\B\\", "\\A", "B", ""},
      {"\\A\\\\B", "\\A\\\\B", "\\A", "\\B", ""},
      {"\\\\QV", "\\\\QV", "\\", "QV", ""},
      {"\\", "\\", "\\", "", ""},
      {"C:\\QV", "\\C:\\QV", "\\C:", "QV", ""},
      // Not refused here: DOS judges these when the directory is made.
      {"a*?\\longername9\\x", "\\A*?\\LONGERNAME9\\X", "\\A*?", "LONGERNAME9", "X"},
      // Line editing: Escape erases everything typed, Backspace and Left the
      // last character; characters outside 32..126 are not taken.
      {"abc\x1b", "\\QV", "\\QV", "", ""},
      {"ab\x1b"
       "cd",
       "\\CD", "\\CD", "", ""},
      {"qx\bv", "\\QV", "\\QV", "", ""},
      {"\x80\xe9\xff\x7f\t", "\\QV", "\\QV", "", ""},
      {"d\xe9ir", "\\DIR", "\\DIR", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.typed));
    InstallerHarness h;
    // Whatever an earlier pass left is replaced.
    h.state().installDir = h.state().dirLevel1 = h.state().dirLevel2 = h.state().dirLevel3 = "OLD";
    h.console().type(k.typed);
    h.console().pressReturn();
    EXPECT_TRUE(runEntry(h).returned());
    EXPECT_EQ(h.state().installDir, k.installDir);
    EXPECT_EQ(h.state().dirLevel1, k.level1);
    EXPECT_EQ(h.state().dirLevel2, k.level2);
    EXPECT_EQ(h.state().dirLevel3, k.level3);
    EXPECT_EQ(splitDirectoryName(k.installDir), (DirectoryLevels{k.level1, k.level2, k.level3}));
  }
}

TEST(DirectoryName, LeftArrowErasesTheLastCharacter) {
  InstallerHarness h;
  h.console().type("abx");
  h.console().pressExtended(75);
  h.console().pressExtended(77);  // Right does nothing
  h.console().type("c\r");
  EXPECT_TRUE(runEntry(h).returned());
  EXPECT_EQ(h.state().installDir, "\\ABC");
}

TEST(DirectoryName, RefusedEntriesShowTheNoticeAndAskAgain) {
  for (const std::string typed : {" ", " QV", "QV ", "MY DIR", "A/B", "QV.1", ".", "\\a\\b.c"}) {
    SCOPED_TRACE(testing::PrintToString(typed));
    InstallerHarness h;
    h.console().type(typed + "\r");
    h.atWait(1, [&](SimulatedConsole& c) {
      EXPECT_EQ(h.row(22), rowWith(10, kInvalidNotice));
      EXPECT_TRUE(regionIs(h, 22, 1, 22, 80, kColourNormal));
      EXPECT_EQ(h.row(17), rowWith({{10, kDirectoryLabel}, {47, kField}, {47, typed}}));
      c.pressEscape();  // just a key here
    });
    h.atWait(2, [&](SimulatedConsole& c) {
      // The notice is blanked and the prompt is back with a fresh field.
      EXPECT_TRUE(h.screenShows(newInstallAdvice()));
      EXPECT_TRUE(regionIs(h, 17, 47, 17, 71, kColourHighlight));
      EXPECT_TRUE(regionIs(h, 22, 10, 22, 69, kColourNormal));
      EXPECT_EQ(h.console().screen().cursorRow(), 17);
      EXPECT_EQ(h.console().screen().cursorCol(), 47);
      c.type("\r");  // then an empty entry gives the default
    });
    EXPECT_TRUE(runEntry(h).returned());
    EXPECT_EQ(h.state().installDir, "\\QV");
    EXPECT_EQ(h.state().dirLevel1, "\\QV");
  }
}

TEST(DirectoryName, LongRefusedEntryStaysBeyondTheFieldWhenThePromptReturns) {
  // 255 characters with a blank in them, and more that the entry does not take.
  std::string typed(255, 'x');
  for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<char>('A' + i % 26);
  typed[100] = ' ';
  InstallerHarness h;
  h.console().type(typed + "0123456789\r");
  const auto longRows = [&] {
    return std::map<int, std::string>{{17, rowWith({{10, kDirectoryLabel}, {47, typed.substr(0, 34)}})},
                                      {18, typed.substr(34, 80)},
                                      {19, typed.substr(114, 80)},
                                      {20, rowWith(1, typed.substr(194, 61))}};
  };
  h.atWait(1, [&](SimulatedConsole& c) {
    std::map<int, std::string> rows = with(newInstallAdvice(), longRows());
    rows[22] = rowWith(10, kInvalidNotice);
    EXPECT_TRUE(h.screenShows(rows));
    c.type("k");
  });
  h.atWait(2, [&](SimulatedConsole& c) {
    // The field covers columns 47 to 71 only; the rest of the entry stays.
    std::map<int, std::string> rows = with(newInstallAdvice(), longRows());
    rows[17] = rowWith({{10, kDirectoryLabel}, {47, typed.substr(0, 34)}, {47, kField}});
    EXPECT_TRUE(h.screenShows(rows));
    EXPECT_TRUE(regionIs(h, 17, 47, 17, 71, kColourHighlight));
    EXPECT_TRUE(regionIs(h, 17, 72, 20, 80, kColourNormal));
    c.type("qv\r");
  });
  EXPECT_TRUE(runEntry(h).returned());
  EXPECT_EQ(h.state().installDir, "\\QV");
}

TEST(DirectoryName, LongestAcceptedEntryIsKeptWhole) {
  InstallerHarness h;
  h.console().type(std::string(300, 'q') + "\r");
  EXPECT_TRUE(runEntry(h).returned());
  EXPECT_EQ(h.state().installDir, "\\" + std::string(255, 'Q'));
  EXPECT_EQ(h.state().dirLevel1, h.state().installDir);
  EXPECT_TRUE(h.state().dirLevel2.empty());
}

}  // namespace
}  // namespace qv::test
