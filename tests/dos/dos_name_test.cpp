#include "dos/dos_name.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(DosName, ValidityOfHostNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"QV_READ.ME", true},
      {"quenvis1.exe", true},
      {"QV_INVOI", true},
      {"A", true},
      {"12345678.123", true},
      {"READ-ME.TXT", true},
      {"~$!#%&'(.)@^", true},
      {"{}_`", true},
      {"LONGNAME1.TXT", false},  // needs shortening: not the name itself
      {"FILE.TEXT", false},
      {"A.B.C", false},
      {".PROFILE", false},
      {"README.", false},
      {".", false},
      {"..", false},
      {"", false},
      {"READ ME", false},
      {"A*B", false},
      {"A?", false},
      {"A:B", false},
      {"A/B", false},
      {"A\\B", false},
      {"A+B", false},
      {"A=B", false},
      {"A;B", false},
      {"A,B", false},
      {"A[B]", false},
      {"A<B>", false},
      {"A|B", false},
      {"A\"B", false},
      {"TAB\t", false},
      {"NUL\x01", false},
      {"DEL\x7f", false},
      {"CAF\xc3\xa9", false},
      {"\x80"
       "ABC",
       false},
      {"CON", false},
      {"nul.txt", false},
      {"LPT1.DOC", false},
      {"CONFIG.SYS", true},
      {"COM5", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidDosName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(DosName, NormalisingShortensAndUpperCases) {
  struct Case {
    std::string raw;
    bool wildcards;
    bool valid;
    std::string text;
    bool wildcard;
  };
  const Case cases[] = {
      {"readme.txt", false, true, "README.TXT", false},
      {"LONGDIRECTORY", false, true, "LONGDIRE", false},
      {"3rdquarter.sales", false, true, "3RDQUART.SAL", false},
      {std::string(255, 'a'), false, true, "AAAAAAAA", false},
      {"readme.", false, true, "README", false},
      {"qv*.fox", true, true, "QV*.FOX", true},
      {"qv*.fox", false, false, "", false},
      {"*.", true, true, "*", true},
      {"a.b.c", true, false, "", false},
      {".txt", false, false, "", false},
      {"my file", false, false, "", false},
      {"caf\xc3\xa9", false, false, "", false},
  };
  for (const Case& c : cases) {
    const DosElement e = normaliseDosElement(c.raw, c.wildcards);
    EXPECT_EQ(e.valid, c.valid) << c.raw;
    if (!c.valid) continue;
    EXPECT_EQ(e.text, c.text) << c.raw;
    EXPECT_EQ(e.wildcard, c.wildcard) << c.raw;
  }
}

TEST(DosName, FcbForm) {
  const auto fcb = [](std::string_view n) {
    const FcbName f = toFcbName(n);
    return std::string(f.begin(), f.end());
  };
  EXPECT_EQ(fcb("README.TXT"), "README  TXT");
  EXPECT_EQ(fcb("QV"), "QV         ");
  EXPECT_EQ(fcb("*.*"), "???????????");
  EXPECT_EQ(fcb("*"), "????????   ");
  EXPECT_EQ(fcb("A*B.T*X"), "A???????T??");  // text after * in a field is dropped
  EXPECT_EQ(fcb("."), ".          ");
  EXPECT_EQ(fcb(".."), "..         ");
}

TEST(DosName, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "README.TXT", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*", "TEST.EXE", false},
      {"*Y*", "TEST", true},
      {"???T.???", "TEST", true},
      {"TEST.?XE", "TEST.EXE", true},
      {"READ-*.*", "READ-ME.TXT", true},
      {"READ-*.*", "READ-", true},
      {"READ-*.*", "README.TXT", false},
      {"QV*.FOX", "QV.FOX", true},
      {"QV*.FOX", "QVDATA.FOX", true},
      {"QV*.FOX", "QVDATA.FO", false},
      {"QV*.FOX", "QV.TXT", false},
      {"FILE?.TXT", "FILE1.TXT", true},
      {"FILE?.TXT", "FILE.TXT", true},
      {"FILE?.TXT", "FILE12.TXT", false},
      {"*.TX", "X.TX", true},
      {"*.TX", "X.TXT", false},
      {"*.TX?", "X.TX", true},
      {"*.TX?", "X.TXT", true},
      {"QV.BAT", "QV.BAT", true},
      {"QV.BAT", "QV.BA", false},
      {"FOXPRUN.*", "FOXPRUN.EXE", true},
      {"FOXPRUN.*", "FOXPRUN", true},
      {"FOXPRUN.*", "FOXPRUNX.EXE", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.EXE", "..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(DosName, ListingCells) {
  EXPECT_EQ(dosListingName("QV_READ.ME"), "QV_READ .ME ");
  EXPECT_EQ(dosListingName("QV_INVOI"), "QV_INVOI    ");
  EXPECT_EQ(dosListingName("QUENVIS1.EXE"), "QUENVIS1.EXE");
  EXPECT_EQ(dosListingName("."), "        .   ");
  EXPECT_EQ(dosListingName(".."), "        ..  ");
}

}  // namespace
}  // namespace qv
