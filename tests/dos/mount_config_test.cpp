// How an emulator's configuration is read as a file, on every platform: its
// encodings, its bounds, the bytes no mount line may hold, and how its text
// is quoted in messages. What each mount line means is in
// mount_config-posix_test.cpp.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/shown_quote.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/host_disks.h"
#include "dos/mount_config.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Puts a byte order mark first, then each code unit as two bytes: 'm' (0x006d) becomes 6d 00 in
// little endian and 00 6d in big endian. It works on units, not characters, so a lone surrogate
// goes through unchanged, as one case needs.
std::string utf16(std::u16string_view text, bool little) {
  std::string out;
  for (char16_t u : std::u16string(1, u'\ufeff') + std::u16string(text)) {
    const char low = static_cast<char>(u & 0xff), high = static_cast<char>(u >> 8);
    out += little ? low : high;
    out += little ? high : low;
  }
  return out;
}

// Makes files of many lines. "# comment\n" is 10 bytes, so kMaxMountFile / 10 of them come to the
// bound or just under it, and the 23 bytes of the two lines before them carry the file over.
std::string repeated(const std::string& line, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

struct MountFileCase {
  // Serves as the printed value and, with its punctuation replaced, as the name of the test, so no
  // two cases may share it.
  const char* what;
  std::string bytes;
  std::string drives;                  // "C dos, D cd": letter and first disk of each
  std::vector<std::string> inProblem;  // each found in the one problem; none: no problem
};
// GoogleTest finds this by its signature in the type's own namespace and prints the case's name;
// otherwise it would dump the bytes of the struct.
void PrintTo(const MountFileCase& c, std::ostream* os) { *os << c.what; }

// Shows the first folder or image of each drive only, in the order of the settings; further images
// in a stack do not appear.
std::string drivesOf(const DriveSettings& s) {
  std::string drives;
  for (const DriveSetting& d : s.drives)
    drives += (drives.empty() ? "" : ", ") + std::string(1, d.letter) + " " + d.folders[0];
  return drives;
}

// A newline is allowed because one message lists several lines. The cast matters where char is
// signed: a UTF-8 byte such as 0xc3 would be negative there, and so count as a control character.
bool printable(const std::string& message) {
  for (char c : message)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) return false;
  return true;
}

class MountFileRead : public ::testing::TestWithParam<MountFileCase> {};

// Read from a stream and from a file alike.
TEST_P(MountFileRead, ReadsTheTextAndQuotesItSafely) {
  const MountFileCase& c = GetParam();
  test::TempFolder t;
  const fs::path file = t.file("dosbox.conf", c.bytes);
  // Built from the string, not from a C string, so the NUL bytes in some cases reach the reader.
  std::istringstream in(c.bytes);
  for (const DriveSettings& s :
       {driveSettingsFromMounts(in, "dosbox.conf", t.path(), {}), driveSettingsFromMountsFile(file, {})}) {
    EXPECT_EQ(drivesOf(s), c.drives);
    if (c.inProblem.empty()) {
      EXPECT_TRUE(s.problems.empty()) << s.problems.front();
      continue;
    }
    // However many lines are bad, they share one message. The assertion also guards the uses of
    // problems[0] below.
    ASSERT_EQ(s.problems.size(), 1u);
    // Parts are looked for anywhere in the message, so the same text serves whether the file is
    // named plainly or by its full path.
    for (const std::string& part : c.inProblem) EXPECT_NE(s.problems[0].find(part), std::string::npos) << s.problems[0];
    EXPECT_TRUE(printable(s.problems[0])) << s.problems[0];
    // Keeps the message short for hostile sizes too: a line of 3000 characters quoted whole, twice
    // over, would pass this bound, and so would a thousand bad lines.
    EXPECT_LT(s.problems[0].size(), 4000u);
  }
}

// The carriage returns must not end up in the folder names. The quoted name holds a space and
// characters of two and three bytes in UTF-8.
const std::string kExample = "[autoexec]\r\nmount c dos\r\nmount d \"Spiele \u00e4\u65e5\" -t cdrom\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, MountFileRead,
    ::testing::Values(
        MountFileCase{"utf8", kExample, "C dos, D Spiele \u00e4\u65e5", {}},
        // The mark hid the [autoexec] section once.
        MountFileCase{"utf8 with a byte order mark", "\xef\xbb\xbf" + kExample, "C dos, D Spiele \u00e4\u65e5", {}},
        MountFileCase{"utf16 little endian, as Notepad saves Unicode",
                      utf16(u"[autoexec]\r\nmount c dos\r\nmount d \"Spiele \u00e4\u65e5\" -t cdrom\r\n", true),
                      "C dos, D Spiele \u00e4\u65e5",
                      {}},
        MountFileCase{"utf16 big endian", utf16(u"[autoexec]\nmount c dos\n", false), "C dos", {}},
        MountFileCase{
            "bytes that are not utf8 in another section", "[sdl]\n# caf\xe9\n[autoexec]\nmount c dos\n", "C dos", {}},
        // The folder's name was cut at the NUL once: "dos".
        MountFileCase{"a nul byte in a mount line",
                      "[autoexec]\nmount c dos\0/evil\nmount d cd\n"s,
                      "D cd",
                      {"line 2: mount c dos\\x00/evil (the line holds a NUL byte (at byte 12), which no name of a "
                       "folder can hold)"}},
        MountFileCase{"bytes that are not utf8 in a mount line",
                      "[autoexec]\nmount c Stra\xdf"
                      "e\n",
                      "",
                      {"line 2: mount c Stra\\xdfe (the line holds bytes that are not UTF-8 text (\\xdf at byte 13): "
                       "save the file as UTF-8 text)"}},
        MountFileCase{
            "a lone surrogate in utf16",
            utf16(u"[autoexec]\nmount c d\xd800os\n", true),
            "",
            {"line 2: mount c d\\xed\\xa0\\x80os (the line holds half of a UTF-16 surrogate pair with no other "
             "half (at byte 10)"}},
        // Once printed as it was: the terminal cleared, its title set.
        MountFileCase{
            "escape sequences in a mount line",
            "[autoexec]\nmount c dos -\x1b[2J\x1b]0;owned\x07\nmount \x1b[31m /x\n",
            "",
            {"line 2: mount c dos -\\x1b[2J\\x1b]0;owned\\x07 (the option -\\x1b[2J\\x1b]0;owned\\x07 is not one",
             "line 3: mount \\x1b[31m /x (\\x1b[31m is not a drive letter)"}},
        // Once printed whole, twice over.
        MountFileCase{"a long line is quoted cut short",
                      "[autoexec]\nmount c dos -" + std::string(3000, 'x') + "\n",
                      "",
                      {"line 2: mount c dos -" + std::string(300 - 13, 'x') + "... (the option -" +
                       std::string(300 - 1, 'x') + "... is not one"}},
        MountFileCase{"a line over the bound",
                      "[autoexec]\nmount c dos\n#" + std::string(kMaxMountLine, 'x') + "\n",
                      "C dos",
                      {"dosbox.conf: line 3 is longer than 4096 bytes, more than any line of an emulator configuration "
                       "holds: name the emulator's configuration file"}},
        MountFileCase{"a line without an end",
                      "[autoexec]\nmount c dos\n" + std::string(2 << 20, '\0'),
                      "C dos",
                      {"dosbox.conf: line 3 is longer than 4096 bytes"}},
        MountFileCase{"a file over the bound",
                      "[autoexec]\nmount c dos\n" + repeated("# comment\n", kMaxMountFile / 10),
                      "C dos",
                      {"dosbox.conf is larger than 1 MiB, more than any emulator configuration holds: name the "
                       "emulator's configuration file"}},
        MountFileCase{"no configuration at all",
                      "[autoexec]\n" + repeated("mount\n", 1000),
                      "",
                      {"line 51: mount (a drive letter and one folder are needed)\n  and it read no further",
                       "dosbox.conf the emulator's configuration file?\nmend or remove them"}}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest takes only letters, digits and underscores in these names. The cast is needed
      // because isalnum is undefined for negative values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The disks of an imgmount line are image files: the emulator mounts no
// folder that way, and neither does the installer.
TEST(MountFileRead, ImgmountOfAFolderIsRefusedNamingIt) {
  test::TempFolder t;
  t.folder("disk1");
  const fat::BuiltImage diskette = fat::buildImage(fat::ImageSpec{});
  // A real image, so that the folder disk1 is the only thing wrong with the line.
  t.file("disk2.img", std::string(diskette.bytes.begin(), diskette.bytes.end()));
  std::istringstream in("[autoexec]\nimgmount a disk1 disk2.img -t floppy\nmount c hd\n");
  const DriveSettings s = driveSettingsFromMounts(in, "dosbox.conf", t.path(), {});
  // Reading the text does not look at the disks; the folder is found out only when machineConfigOf
  // turns the settings into a machine's configuration.
  ASSERT_TRUE(s.problems.empty()) << s.problems.front();
  // Made before machineConfigOf runs, so that C: has its folder and the one problem left is drive
  // A:'s.
  t.folder("hd");
  std::vector<std::string> problems;
  EXPECT_FALSE(machineConfigOf(s, t.path(), {}, hostDisks(), problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "dosbox.conf line 2 (imgmount a disk1 disk2.img -t floppy): " + shown(t / "disk1") +
                             " is a folder, not a disk image: mount a folder with a mount line, or name image files");
}

}  // namespace
}  // namespace qv
