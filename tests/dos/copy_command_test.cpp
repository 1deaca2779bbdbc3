#include "tests/dos/copy_scene.h"

namespace qv::test {
namespace {

// Where a copy lands, or that it was refused and changed nothing.
struct CopyCase {
  const char* line;
  Lines printed;
  const char* landsAt;  // C: relative host path that must hold `content`; null for a refusal
  const char* content;
};

// Runs the case on fresh folders of its own.
void expectCopy(const CopyCase& c) {
  SCOPED_TRACE(c.line);
  DosScene fresh;
  addFiles(fresh);
  const std::vector<std::string> before = fresh.allEntries();
  fresh.run(c.line);
  EXPECT_EQ(fresh.screenLines(), c.printed);
  if (c.landsAt) {
    EXPECT_EQ(DosScene::contents(fresh.host("C", c.landsAt)), c.content);
  } else {
    EXPECT_EQ(DosScene::contents(fresh.host("C", "SRC.TXT")), "source");
    EXPECT_EQ(DosScene::contents(fresh.host("C", "DIR/OLD.TXT")), "old");
    EXPECT_EQ(DosScene::contents(fresh.host("C", "PLAIN")), "plain file");
    EXPECT_EQ(fresh.allEntries(), before);
  }
}

TEST_F(CopyTest, DestinationForms) {
  const CopyCase cases[] = {
      {"COPY A:QV_FILES.DOC C:\\DIR", {kOne}, "DIR/QV_FILES.DOC", "files"},
      {"COPY A:QV_FILES.DOC C:\\DIR\\", {kOne}, "DIR/QV_FILES.DOC", "files"},
      {"COPY A:QV_FILES.DOC", {kOne}, "QV_FILES.DOC", "files"},
      {"COPY A:QV_FILES.DOC C:", {kOne}, "QV_FILES.DOC", "files"},
      {"copy src.txt dir\\old.txt", {kOne}, "DIR/OLD.TXT", "source"},
      {"COPY SRC.TXT NEWNAME", {kOne}, "NEWNAME", "source"},
      {"COPY SRC.TXT LONGERNAME.TEXT", {kOne}, "LONGERNA.TEX", "source"},
      {"COPY SRC.TXT \\NODIR\\X.TXT", {"Path not found", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT NODIR\\", {"Path not found", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT PLAIN\\", {"Path not found", kNone}, nullptr, nullptr},
      {"COPY MISSING.TXT DIR", {"File not found - MISSING.TXT", kNone}, nullptr, nullptr},
      {"COPY A:\\NOSUCH\\X.TXT DIR", {"Path not found", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT", {"File cannot be copied onto itself", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT C:\\src.txt", {"File cannot be copied onto itself", kNone}, nullptr, nullptr},
      {"COPY B:X.TXT C:\\", {"Not ready reading drive B"}, nullptr, nullptr},
      {"COPY SRC.TXT B:", {"Not ready writing drive B"}, nullptr, nullptr},
      {"COPY SRC.TXT Q:\\", {"Invalid drive specification"}, nullptr, nullptr},
      {"COPY Q:X.TXT", {"Invalid drive specification"}, nullptr, nullptr},
      {"COPY", {"Required parameter missing"}, nullptr, nullptr},
      {"COPY A B C", {"Too many parameters"}, nullptr, nullptr},
      {"COPY SRC.TXT DIR /Q", {"Invalid switch - /Q"}, nullptr, nullptr},
      {"COPY SRC.TXT DIR\\*.BAK", {"File creation error", kNone}, nullptr, nullptr},
  };
  for (const CopyCase& c : cases) expectCopy(c);
}

// Names no DOS file can have are refused and create nothing; over-long
// names are shortened and ".." stops at the drive's root.
TEST_F(CopyTest, BadAndOverLongNames) {
  const CopyCase cases[] = {
      {"COPY SRC.TXT DIR\\A*B", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT DIR\\A?B.TXT", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT AB:C", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT DIR\\A/B", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT A\x01B", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT CAF\xc3\xa9", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY SRC.TXT DIR\\NUL.TXT", {"File creation error", kNone}, nullptr, nullptr},
      {"COPY S*T.TXT\\X DIR", {"File not found - S*T.TXT\\X", kNone}, nullptr, nullptr},
      {"COPY SR\x7f"
       "C.TXT DIR",
       {"File not found - SR\x7f"
        "C.TXT",
        kNone},
       nullptr,
       nullptr},
      {"COPY ..\\..\\..\\SRC.TXT DIR\\..\\..\\..\\NEW.TXT", {kOne}, "NEW.TXT", "source"},
      {"COPY A:\\..\\QV_FILES.DOC ..\\..", {kOne}, "QV_FILES.DOC", "files"},
  };
  for (const CopyCase& c : cases) expectCopy(c);
  run("COPY SRC.TXT DIR\\" + std::string(255, 'l'));
  EXPECT_EQ(contents(host("C", "DIR/LLLLLLLL")), "source");
}

TEST_F(CopyTest, ReadOnlyDestinationIsNotReplaced) {
  file("C", "DIR/LOCKED.TXT", "locked", 0444);
  run("COPY SRC.TXT DIR\\LOCKED.TXT");
  EXPECT_EQ(screenLines(), (Lines{"Access denied", kNone}));
  EXPECT_EQ(contents(host("C", "DIR/LOCKED.TXT")), "locked");
}

TEST_F(CopyTest, DriveRelativeSourceUsesThatDrivesCurrentDirectory) {
  file("A", "SUB/QV_FILES.DOC", "in sub");
  ASSERT_TRUE(machine_->setCurrentDirectory('A', {"SUB"}));
  run("COPY A:QV_FILES.DOC C:\\DIR");
  EXPECT_EQ(contents(host("C", "DIR/QV_FILES.DOC")), "in sub");
  // A destination "A:" is A's current directory too.
  run("COPY SRC.TXT A:");
  EXPECT_EQ(contents(host("A", "SUB/SRC.TXT")), "source");
}

TEST_F(CopyTest, WildcardSourceCopiesEachMatchEchoingItsName) {
  run("COPY A:QV_F*.DOC C:\\DIR");
  EXPECT_EQ(screenLines(), (Lines{"A:QV_FEATU.DOC", "A:QV_FILES.DOC", "        2 file(s) copied"}));
  EXPECT_EQ(contents(host("C", "DIR/QV_FEATU.DOC")), "features");
  EXPECT_EQ(contents(host("C", "DIR/QV_FILES.DOC")), "files");

  console_.clearScreen();
  run("COPY A:*.DOC C:\\ONE.DOC");
  EXPECT_EQ(screenLines(), (Lines{"Cannot copy several files into one file", kNone}));
  EXPECT_FALSE(std::filesystem::exists(host("C", "ONE.DOC")));

  console_.clearScreen();
  run("COPY A:*.XYZ C:\\DIR");
  EXPECT_EQ(screenLines(), (Lines{"File not found - A:*.XYZ", kNone}));
}

}  // namespace
}  // namespace qv::test
