// Every setup error the arguments, the drive settings, the mount file and the
// answers file can give, as qv-install tells it before the screen starts:
// its first words name the cause (the argument, the variable and its value,
// the missing folder or image, the file), and after them it says what to do.
#include "tests/app/setup_errors.h"

#include "disks/fat/fat_image_writer.h"
#include "disks/iso/iso_image_writer.h"

namespace qv::test {

TEST_P(SetupErrors, NameTheCauseFirstThenWhatToDo) {
  const SetupCase& c = GetParam();
  const std::vector<std::string> told = messages(c);
  ASSERT_FALSE(told.empty()) << "the setup was accepted";
  const std::string& message = told.front();
  const std::string cause = expand(c.cause);
  EXPECT_TRUE(message.starts_with(cause)) << message << "\ndoes not start with\n" << cause;
  // What to do follows a colon, or opens the last line of a message that
  // lists several lines of a file.
  const std::string whatToDo = expand(c.whatToDo);
  EXPECT_TRUE(message.find(": " + whatToDo, cause.size()) != std::string::npos ||
              message.find("\n" + whatToDo, cause.size()) != std::string::npos)
      << message << "\ndoes not say after its cause: " << whatToDo;
}

namespace {

// The folders most cases start with: a distribution folder A: and a hard disk.
const std::vector<std::pair<std::string, std::string>> kDrives{{"dist/", ""}, {"c/", ""}};
const std::vector<std::string> kDriveSettings{"DOSDRIVE_A={dist}", "DOSDRIVE_C={c}"};

std::vector<std::string> with(std::vector<std::string> settings, std::vector<std::string> more) {
  settings.insert(settings.end(), more.begin(), more.end());
  return settings;
}

// A 1.44 MB diskette image with nothing on it.
std::string emptyDiskette() {
  const fat::BuiltImage built = fat::buildImage({});
  return std::string(built.bytes.begin(), built.bytes.end());
}

// A CD of one file, as the BIN of a MODE1/2048 track holds it.
std::string cdImage() {
  iso::ImageSpec spec;
  spec.files.push_back(iso::imageFileOf({}, "QV_READ.ME", std::vector<std::uint8_t>{'r', 'e', 'a', 'd'}));
  const iso::BuiltImage built = iso::buildImage(spec);
  return std::string(built.bytes.begin(), built.bytes.end());
}

const std::string kDeep = "c/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH";

INSTANTIATE_TEST_SUITE_P(
    Arguments, SetupErrors,
    ::testing::Values(
        SetupCase{"an unknown argument",
                  {"--bogus"},
                  {},
                  {},
                  "dist",
                  "unknown argument --bogus",
                  "give one that the usage below names"},
        SetupCase{"--help with another",
                  {"--help", "--version"},
                  {},
                  {},
                  "dist",
                  "--help is given with other arguments",
                  "give it alone"},
        SetupCase{
            "an empty argument", {""}, {}, {}, "dist", "an empty argument is not one qv-install takes", "leave it out"},
        SetupCase{"an option without its file",
                  {"--mounts"},
                  {},
                  {},
                  "dist",
                  "--mounts needs a file",
                  "give it as --mounts FILE"},
        SetupCase{"an option twice",
                  {"--record", "a", "--record", "b"},
                  {},
                  {},
                  "dist",
                  "--record is given twice",
                  "give it once"},
        SetupCase{"recording and replaying",
                  {"--record", "a", "--replay", "b"},
                  {},
                  {},
                  "dist",
                  "--record and --replay are given together",
                  "give one of them"}));

INSTANTIATE_TEST_SUITE_P(
    DriveSettings, SetupErrors,
    ::testing::Values(
        SetupCase{"a variable that names no drive",
                  {},
                  with(kDriveSettings, {"DOSDRIVE_1={dist}"}),
                  kDrives,
                  "dist",
                  "DOSDRIVE_1 names no drive",
                  "name one of DOSDRIVE_A to DOSDRIVE_Z"},
        SetupCase{"an empty value",
                  {},
                  {"DOSDRIVE_A=", "DOSDRIVE_C={c}"},
                  kDrives,
                  "dist",
                  "DOSDRIVE_A is empty",
                  "give it a folder"},
        SetupCase{"a value of separators alone",
                  {},
                  {"DOSDRIVE_A={sep}{sep}", "DOSDRIVE_C={c}"},
                  kDrives,
                  "dist",
                  "DOSDRIVE_A={sep}{sep} names no folder",
                  "give it a folder"},
        SetupCase{"a fixed drive's folder missing",
                  {},
                  {"DOSDRIVE_A={dist}", "DOSDRIVE_C={missing}"},
                  kDrives,
                  "dist",
                  "DOSDRIVE_C: the folder {missing} does not exist",
                  "make it, or name a folder that exists"},
        SetupCase{"a stack written with the other platform's separator",
                  {},
                  {"DOSDRIVE_A={dist}", "DOSDRIVE_C=disk1{foreign}disk2"},
                  kDrives,
                  "dist",
                  "DOSDRIVE_C: the folder ",
                  "make it, or name a folder that exists (the disks of a removable drive are separated by '{sep}' "
                  "here, not '{foreign}')"},
        SetupCase{"an image of zeros",
                  {},
                  {"DOSDRIVE_A={zero.img}", "DOSDRIVE_C={c}"},
                  {{"c/", ""}, {"zero.img", std::string(1474560, '\0')}},
                  "c",
                  "DOSDRIVE_A: {zero.img} holds only zeros, not a disk image",
                  "name a diskette, hard-disk or CD image, or a folder"},
        SetupCase{"a ZIP named as an image",
                  {},
                  {"DOSDRIVE_A={disk1.img}", "DOSDRIVE_C={c}"},
                  {{"c/", ""}, {"disk1.img", std::string("PK\x03\x04") + std::string(600, 'x')}},
                  "c",
                  "DOSDRIVE_A: {disk1.img} is a ZIP archive, not a disk image",
                  "name a diskette, hard-disk or CD image, or a folder"},
        SetupCase{"an image too short",
                  {},
                  {"DOSDRIVE_A={disk1.img}", "DOSDRIVE_C={c}"},
                  {{"c/", ""}, {"disk1.img", "abc"}},
                  "c",
                  "DOSDRIVE_A: {disk1.img} is 3 bytes long, too short for a disk image",
                  "name a diskette, hard-disk or CD image, or a folder"},
        SetupCase{"two drives on one folder",
                  {},
                  with(kDriveSettings, {"DOSDRIVE_D={dist}"}),
                  kDrives,
                  "dist",
                  "DOSDRIVE_A and DOSDRIVE_D name the same folder {dist}",
                  "give each drive a folder of its own"},
        SetupCase{"no hard disk C:",
                  {},
                  {"DOSDRIVE_A={dist}", "HOME={no-home}", "USERPROFILE={no-home}"},
                  kDrives,
                  "dist",
                  "there is no hard disk C:",
                  "set DOSDRIVE_C to a folder"},
        SetupCase{"a default hard disk behind a file",
                  {},
                  {"DOSDRIVE_A={dist}", "XDG_DATA_HOME={a-file}", "LOCALAPPDATA={a-file}"},
                  {{"dist/", ""}, {"a-file", "x"}},
                  "dist",
                  "drive C: (the default hard disk): the folder {a-file}",
                  "set DOSDRIVE_C to a folder"},
        SetupCase{"a start folder on no drive",
                  {},
                  kDriveSettings,
                  kDrives,
                  "elsewhere",
                  "the working directory {elsewhere} is on no DOS drive",
                  "start qv-install inside a drive folder"},
        SetupCase{"the first image of a stack missing",
                  {},
                  {"DOSDRIVE_A={dist/DISK1.IMG}{sep}{dist/DISK2.IMG}", "DOSDRIVE_C={c}"},
                  kDrives,
                  "elsewhere",
                  "the first disk of drive A:, {dist/DISK1.IMG} (DOSDRIVE_A), does not exist",
                  "name a disk that exists"},
        SetupCase{"a file that is no disk image",
                  {},
                  {"DOSDRIVE_A={dist/DISK1.IMG}", "DOSDRIVE_C={c}"},
                  {{"dist/DISK1.IMG", "PK\x03\x04 an archive"}, {"c/", ""}},
                  "dist",
                  "DOSDRIVE_A: {dist/DISK1.IMG} is a ZIP archive, not a disk image",
                  "name a diskette, hard-disk or CD image, or a folder"},
        SetupCase{"a start folder with a long name",
                  {},
                  kDriveSettings,
                  std::vector<std::pair<std::string, std::string>>{{"dist/", ""}, {"c/Long Folder Name/", ""}},
                  "c/Long Folder Name",
                  "the folder 'Long Folder Name' of the working directory {c/Long Folder Name} has no DOS 8.3 name",
                  "start qv-install in a folder with DOS names"},
        SetupCase{"a start folder nested too deep",
                  {},
                  kDriveSettings,
                  std::vector<std::pair<std::string, std::string>>{{"dist/", ""}, {kDeep + "/", ""}},
                  kDeep,
                  "the working directory {" + kDeep + "} is nested too deep for DOS",
                  "start qv-install in a folder nearer the drive's root"}));

INSTANTIATE_TEST_SUITE_P(
    MountFile, SetupErrors,
    ::testing::Values(
        SetupCase{"a mount file that is missing",
                  {"--mounts", "{missing.conf}"},
                  {},
                  kDrives,
                  "dist",
                  "{missing.conf} cannot be read (",
                  "name the emulator's configuration file"},
        SetupCase{"a mount file that is a folder",
                  {"--mounts", "{dist}"},
                  {},
                  kDrives,
                  "dist",
                  "{dist} cannot be read (",
                  "name the emulator's configuration file"},
        SetupCase{"a mount line it cannot use",
                  {"--mounts", "{bad.conf}"},
                  {},
                  {{"dist/", ""}, {"c/", ""}, {"bad.conf", "[autoexec]\nmount c {c}\nimgmount a disk.img -t ram\n"}},
                  "dist",
                  "{bad.conf}: qv-install cannot use these lines",
                  "mend or remove them"},
        SetupCase{"a mount command with a letter wrong",
                  {"--mounts", "{bad.conf}"},
                  {},
                  {{"dist/", ""}, {"c/", ""}, {"bad.conf", "[autoexec]\nmount c {c}\nmout a {dist}\n"}},
                  "dist",
                  "{bad.conf}: qv-install cannot use these lines",
                  "mend or remove them"},
        SetupCase{"a mount file without mount lines",
                  {"--mounts", "{empty.conf}"},
                  {},
                  {{"dist/", ""}, {"empty.conf", "[sdl]\nfullscreen=false\n"}},
                  "dist",
                  "{empty.conf} has no mount line in an [autoexec] section",
                  "name a configuration that mounts the drives"},
        SetupCase{"a mount file that unmounts all it mounts",
                  {"--mounts", "{u.conf}"},
                  {},
                  {{"dist/", ""}, {"u.conf", "[autoexec]\nmount c {dist}\nmount -u c\n"}},
                  "dist",
                  "{u.conf} unmounts every drive its [autoexec] section mounts",
                  "leave the drives mounted"},
        SetupCase{"a mount file without C: and no data folder",
                  {"--mounts", "{a.conf}"},
                  {"HOME={no-home}", "USERPROFILE={no-home}"},
                  {{"dist/", ""}, {"a.conf", "[autoexec]\nmount a {dist}\n"}},
                  "dist",
                  "there is no hard disk C:, as {a.conf} mounts no C:",
                  "mount c in the file"},
        SetupCase{"a mount line's folder missing",
                  {"--mounts", "{m.conf}"},
                  {},
                  {{"dist/", ""}, {"m.conf", "[autoexec]\nmount a {dist}\nmount c {missing}\n"}},
                  "dist",
                  "{m.conf} line 3 (mount c {missing}): the folder {missing} does not exist",
                  "make it, or name a folder that exists"},
        SetupCase{"an imgmount of a file that is no image",
                  {"--mounts", "{i.conf}"},
                  {},
                  {{"c/", ""},
                   {"disk1.img", "abc"},
                   {"i.conf", "[autoexec]\nmount c {c}\nimgmount a {disk1.img} -t floppy\n"}},
                  "c",
                  "{i.conf} line 3 (imgmount a {disk1.img} -t floppy): {disk1.img} is 3 bytes long, too short for a "
                  "disk image",
                  "name a diskette, hard-disk or CD image"},
        SetupCase{"a mount file too large",
                  {"--mounts", "{big.conf}"},
                  {},
                  {{"dist/", ""}, {"big.conf", std::string(1100 * 1024, '#')}},
                  "dist",
                  "{big.conf}",
                  "name the emulator's configuration file"}));

INSTANTIATE_TEST_SUITE_P(
    AnswersFile, SetupErrors,
    ::testing::Values(SetupCase{"an answers file that is missing",
                                {"--replay", "{missing.txt}"},
                                kDriveSettings,
                                kDrives,
                                "dist",
                                "{missing.txt} cannot be read (",
                                "name the file that qv-install --record wrote"},
                      SetupCase{"an answers file that is a folder",
                                {"--replay", "{c}"},
                                kDriveSettings,
                                kDrives,
                                "dist",
                                "{c} cannot be read (it is a folder)",
                                "name the file that qv-install --record wrote"},
                      SetupCase{"a line that is no answer",
                                {"--replay", "{a.txt}"},
                                kDriveSettings,
                                {{"dist/", ""}, {"c/", ""}, {"a.txt", "key Enter\nhello\n"}},
                                "dist",
                                "{a.txt}:2: not an answer: \"hello\"",
                                "write \"key NAME\""},
                      SetupCase{"an unknown key name",
                                {"--replay", "{a.txt}"},
                                kDriveSettings,
                                {{"dist/", ""}, {"c/", ""}, {"a.txt", "key Entr\n"}},
                                "dist",
                                "{a.txt}:1: unknown key name \"Entr\"",
                                "name a key as qv-install --record does"},
                      SetupCase{"a line that is no UTF-8 text",
                                {"--replay", "{a.txt}"},
                                kDriveSettings,
                                {{"dist/", ""}, {"c/", ""}, {"a.txt", "key \xff\n"}},
                                "dist",
                                "{a.txt}:1: the line holds bytes that are not UTF-8 text",
                                "save the answers file as UTF-8 text"},
                      SetupCase{"a line too long",
                                {"--replay", "{a.txt}"},
                                kDriveSettings,
                                {{"dist/", ""}, {"c/", ""}, {"a.txt", std::string(5000, '#') + "\n"}},
                                "dist",
                                "{a.txt}:1: longer than 4096 bytes",
                                "name a file that qv-install --record wrote"},
                      SetupCase{"a recording that cannot be made",
                                {"--record", "{no-folder/a.txt}"},
                                kDriveSettings,
                                kDrives,
                                "dist",
                                "{no-folder/a.txt} cannot be written (",
                                "name a file in a folder you may write"},
                      // A recording would write over a file the run reads.
                      SetupCase{"a recording over the mount file",
                                {"--mounts", "{m.conf}", "--record", "{m.conf}"},
                                {},
                                {{"dist/", ""}, {"c/", ""}, {"m.conf", "[autoexec]\nmount a {dist}\nmount c {c}\n"}},
                                "dist",
                                "{m.conf} cannot be written (it is the emulator configuration "
                                "that --mounts reads)",
                                "name another file to record into"},
                      SetupCase{"a recording over a disk image",
                                {"--record", "{disk2.img}"},
                                {"DOSDRIVE_A={dist}{sep}{disk2.img}", "DOSDRIVE_C={c}"},
                                {{"dist/", ""}, {"c/", ""}, {"disk2.img", emptyDiskette()}},
                                "dist",
                                "{disk2.img} cannot be written (it is a disk of drive A:)",
                                "name another file to record into"},
                      // The BIN a CUE sheet names is read too, though only
                      // the sheet is named.
                      SetupCase{
                          "a recording over the BIN of a CD kept as a CUE sheet",
                          {"--record", "{cd/game.bin}"},
                          {"DOSDRIVE_A={dist}", "DOSDRIVE_C={c}", "DOSDRIVE_D={cd/GAME.CUE}"},
                          {{"dist/", ""},
                           {"c/", ""},
                           {"cd/GAME.CUE", "FILE \"game.bin\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"},
                           {"cd/game.bin", cdImage()}},
                          "dist",
                          "{cd/game.bin} cannot be written (it is the BIN of the CD in drive D:)",
                          "name another file to record into"}));

}  // namespace
}  // namespace qv::test
