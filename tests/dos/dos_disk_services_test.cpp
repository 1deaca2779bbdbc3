#include "dos/dos_disk_services.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/dos/disk_services_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST_F(DiskServicesTest, ListingOfOneMatchFillsTheTwoRowsBelow) {
  c.file("QV/qvconvrt.fxp");
  console.moveCursor(18, 40);
  EXPECT_EQ(services->listFiles("QVCONVRT.FXP"), ServiceResult{});
  EXPECT_EQ(trimmed(console.rowText(18)), "");
  EXPECT_EQ(console.rowText(19), "QVCONVRT.FXP      " + std::string(62, ' '));
  EXPECT_TRUE(std::regex_match(trimmed(console.rowText(20)), std::regex(" [0-9]+ Bytes free"))) << console.rowText(20);
  EXPECT_TRUE(console.regionHas(19, 1, 19, 18, 7, 1));
  EXPECT_EQ(console.screen().cursorRow(), 21);
  EXPECT_EQ(console.screen().cursorCol(), 1);
}

TEST_F(DiskServicesTest, ListingCellsFourToARowWithDirectoriesAndDotEntries) {
  c.file("QV/README");
  c.file("QV/B.TXT");
  c.folder("QV/DATA");
  c.file("QV/Long name.txt");  // invisible
  console.moveCursor(3, 1);
  EXPECT_EQ(services->listFiles("C:\\QV\\"), ServiceResult{});
  EXPECT_EQ(trimmed(console.rowText(4)), "        .   <DIR>         ..  <DIR> B       .TXT      DATA        <DIR>");
  EXPECT_EQ(trimmed(console.rowText(5)), "README");
  EXPECT_TRUE(std::regex_match(trimmed(console.rowText(6)), std::regex(" [0-9]+ Bytes free")));
  EXPECT_EQ(console.screen().cursorRow(), 7);

  // Exactly four cells: the row's end is the line end, no empty row follows.
  c.file("QV/LAST");
  console.moveCursor(10, 1);
  EXPECT_EQ(services->listFiles("?????"), ServiceResult{});  // up to five characters, no extension
  EXPECT_EQ(trimmed(console.rowText(11)), "        .   <DIR>         ..  <DIR> DATA        <DIR> LAST");
  EXPECT_TRUE(std::regex_match(trimmed(console.rowText(12)), std::regex(" [0-9]+ Bytes free"))) << console.rowText(12);
}

TEST_F(DiskServicesTest, ListingOfABareDriveSpecIsItsCurrentDirectory) {
  EXPECT_EQ(services->listFiles("A:"), ServiceResult{});
  EXPECT_EQ(trimmed(console.rowText(2)), "QUENVIS1.EXE      QV_READ .ME");
}

TEST_F(DiskServicesTest, ListingFailuresOnlyEndTheLine) {
  c.file("QV/SOME.TXT");
  const struct {
    const char* pattern;
    ServiceError error;
  } cases[] = {
      {"NOSUCH.TXT", ServiceError::FileNotFound},
      {"*.EXE", ServiceError::FileNotFound},
      {"Q:*.*", ServiceError::DeviceUnavailable},
      {"NODIR\\*.*", ServiceError::PathNotFound},
      {"\\ESCAPE\\*.*", ServiceError::PathNotFound},
      {"SO|ME.TXT", kBadFileName},
      {"A B.TXT", kBadFileName},
      {"SO\x01ME.TXT", kBadFileName},
      {"SOME/TXT", kBadFileName},
      {"SO:ME.TXT", kBadFileName},
      {"CAF\xc3\xa9.TXT", kBadFileName},
      {"..\\..\\..\\SOME.TXT", ServiceError::FileNotFound},
  };
  for (const auto& t : cases) {
    console.moveCursor(5, 30);
    EXPECT_EQ(services->listFiles(t.pattern), t.error) << t.pattern;
    EXPECT_EQ(console.screen().cursorRow(), 6) << t.pattern;
    EXPECT_EQ(console.screen().cursorCol(), 1) << t.pattern;
    EXPECT_EQ(trimmed(console.rowText(6)), "") << t.pattern;
  }
}

TEST_F(DiskServicesTest, ADriveSwitchByCommandHoldsForTheNextOperation) {
  services->runCommand("A:");
  EXPECT_EQ(machine->currentDrive(), 'A');
  EXPECT_EQ(services->listFiles("QUENVIS1.EXE"), ServiceResult{});
  EXPECT_EQ(services->makeDirectory("NEWDIR"), ServiceResult{});
  EXPECT_TRUE(fs::is_directory(disk1 / "NEWDIR"));
}

TEST_F(DiskServicesTest, AnOpenDoorAtEveryService) {
  machine->swapDisk('A');
  machine->swapDisk('A');  // the empty slot
  const auto before = everything();
  EXPECT_EQ(services->listFiles("A:QUENVIS1.EXE"), ServiceError::DiskNotReady);
  EXPECT_EQ(services->deleteFiles("A:*.*"), ServiceError::DiskNotReady);
  EXPECT_EQ(services->makeDirectory("A:\\QV"), ServiceError::CannotCreateDirectory);
  EXPECT_EQ(services->changeDirectory("A:\\"), ServiceError::PathNotFound);
  EXPECT_EQ(console.waits(), 0);  // nobody was asked anything
  EXPECT_EQ(everything(), before);

  // A disk folder that vanished does not answer either.
  machine->swapDisk('A');
  fs::remove_all(disk1.path());
  EXPECT_EQ(services->listFiles("A:*.*"), ServiceError::DiskNotReady);
}

// Each pattern against its own fresh folder of look-alikes.
TEST_F(DiskServicesTest, DeleteFailures) {
  c.folder("QV/DATA.FOX");
  c.file("QV/KEEP.TXT");
  c.file("ROOT.TXT");
  const auto before = everything();
  const struct {
    const char* pattern;
    ServiceError error;
  } cases[] = {
      {"*.BAT", ServiceError::FileNotFound},
      {"DATA.FOX", ServiceError::FileNotFound},  // a directory is never deleted
      {"..", ServiceError::FileNotFound},        // nor all of the parent's files
      {"DATA.FOX\\.", ServiceError::FileNotFound},
      {"\\ESCAPE\\*.*", ServiceError::PathNotFound},
      {"NODIR\\*.*", ServiceError::PathNotFound},
      {"Q:*.*", ServiceError::DeviceUnavailable},
      {"K*P.T?T\\X", kBadFileName},
      {"KEEP.TXT.", kBadFileName},
      {"KE\tEP.TXT", kBadFileName},
      {"KE EP.TXT", kBadFileName},
      {"KEEP/TXT", kBadFileName},
      {"\xc3\xa9*.*", kBadFileName},
      {"..\\..\\..\\KEEP.TXT", ServiceError::FileNotFound},  // ".." stops at the root of the drive
      {"A:\\..\\..\\*.TXT", ServiceError::FileNotFound},
  };
  const std::string longName(255, 'K');
  EXPECT_EQ(services->deleteFiles(longName), ServiceError::FileNotFound);
  for (const auto& t : cases) EXPECT_EQ(services->deleteFiles(t.pattern), t.error) << t.pattern;
  EXPECT_EQ(everything(), before);
}

// As DOS's DEL: a read-only match (the host's read-only attribute, or no
// write permission for anybody) is refused and stays; every other goes.
TEST_F(DiskServicesTest, ReadOnlyFilesAreRefusedAndTheOthersDeleted) {
  for (const char* name : {"A.OLD", "B.OLD", "C.OLD"}) c.file(std::string("QV/") + name);
  fs::permissions(c / "QV/B.OLD", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(services->deleteFiles("*.OLD"), ServiceError::PermissionDenied);
  EXPECT_FALSE(fs::exists(c / "QV/A.OLD"));
  EXPECT_FALSE(fs::exists(c / "QV/C.OLD"));
  EXPECT_EQ(services->deleteFiles("B.OLD"), ServiceError::PermissionDenied);
  EXPECT_TRUE(fs::exists(c / "QV/B.OLD"));
}

TEST_F(DiskServicesTest, MakeDirectoryCreatesUpperCaseNames) {
  EXPECT_EQ(services->makeDirectory("\\new"), ServiceResult{});
  EXPECT_EQ(services->makeDirectory("sub"), ServiceResult{});  // in the current directory, \QV
  EXPECT_EQ(services->makeDirectory("LONGDIRECTORY.EXTRA"), ServiceResult{});
  EXPECT_EQ(services->makeDirectory(std::string(255, 'z')), ServiceResult{});
  EXPECT_EQ(services->makeDirectory("..\\..\\..\\..\\TOP"), ServiceResult{});  // ".." stops at the root
  EXPECT_EQ(services->makeDirectory("A:DISKDIR"), ServiceResult{});
  EXPECT_TRUE(fs::is_directory(c / "NEW"));
  EXPECT_TRUE(fs::is_directory(c / "QV/SUB"));
  EXPECT_TRUE(fs::is_directory(c / "QV/LONGDIRE.EXT"));
  EXPECT_TRUE(fs::is_directory(c / "QV/ZZZZZZZZ"));
  EXPECT_TRUE(fs::is_directory(c / "TOP"));
  EXPECT_TRUE(fs::is_directory(disk1 / "DISKDIR"));
  EXPECT_EQ(services->changeDirectory("LONGDIRECTORY.EXTRA"), ServiceResult{});
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV\\LONGDIRE.EXT");
}

TEST_F(DiskServicesTest, EveryMakeDirectoryRefusalIsCode5AndChangesNothing) {
  c.file("QV/FILE.TXT");
  c.folder("qv/lower");  // a second spelling of QV: invisible, the upper-case one wins
  c.folder("QV/Mixed");
  // "C:" and 63 characters of directories: an element of one more fits the
  // 67 characters DOS allows, a longer one does not.
  std::string deep, deepHost;
  for (int i = 0; i < 7; ++i) {
    deep += "\\ABCDEFGH";
    deepHost += "/ABCDEFGH";
  }
  c.folder(deepHost.substr(1));
  const auto before = everything();
  const char* refused[] = {"\\QV", "\\qv",    "FILE.TXT",      "MIXED",    "NOSUCH\\NEW",       "NEW*", "NE?W", "A|B",
                           "A B",  "TAB\tX",  "X/Y",           "X:Y",      "\xc3\xa9T\xc3\xa9", "",     "\\",   "..",
                           ".",    "Q:\\NEW", "\\ESCAPE\\NEW", "\\ESCAPE", "FILE.TXT\\NEW",     "QV:Y"};
  for (const char* name : refused)
    EXPECT_EQ(services->makeDirectory(name), ServiceError::CannotCreateDirectory) << '"' << name << '"';
  EXPECT_EQ(services->makeDirectory(deep + "\\AB"), ServiceError::CannotCreateDirectory);
  machine->swapDisk('A');
  machine->swapDisk('A');
  EXPECT_EQ(services->makeDirectory("A:NEW"), ServiceError::CannotCreateDirectory);
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(services->makeDirectory(deep + "\\A"), ServiceResult{});
}

TEST_F(DiskServicesTest, ChangeDirectoryOnTheDriveNamed) {
  c.folder("QV/DATA");
  c.folder("OTHER");
  disk1.folder("SUB");
  c.file("QV/FILE.TXT");
  EXPECT_EQ(services->changeDirectory("data"), ServiceResult{});
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV\\DATA");
  EXPECT_EQ(services->changeDirectory(".."), ServiceResult{});
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV");
  EXPECT_EQ(services->changeDirectory("A:SUB"), ServiceResult{});  // A:'s directory; C: stays current
  EXPECT_EQ(machine->currentDrive(), 'C');
  EXPECT_EQ(machine->currentDirectoryText('A'), "\\SUB");
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV");

  const char* refused[] = {"NOSUCH", "FILE.TXT", "D*", "DA?A", "\\ESCAPE", "Q:\\", "A B", "X/Y", "\xc3\xa9"};
  for (const char* name : refused) EXPECT_EQ(services->changeDirectory(name), ServiceError::PathNotFound) << name;
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\QV");
  EXPECT_EQ(services->changeDirectory("\\"), ServiceResult{});
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\");
  EXPECT_EQ(services->changeDirectory("\\OTHER"), ServiceResult{});
  EXPECT_EQ(machine->currentDirectoryText('C'), "\\OTHER");
}

}  // namespace
}  // namespace qv
