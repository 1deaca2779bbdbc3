// What the dialogue's screens show, row by row, for the tests of this area.
#pragma once

#include <map>
#include <string>

#include "tests/support/expected_screens.h"
#include "tests/support/installer_harness.h"

namespace qv::test {

// Colour pairs as (foreground, background).
struct Colours {
  int fg;
  int bg;
};
constexpr Colours kColourNormal{7, 1};
constexpr Colours kColourHighlight{1, 7};
constexpr Colours kMonoNormal{7, 0};
constexpr Colours kMonoHighlight{0, 7};

inline bool regionIs(const InstallerHarness& h, int top, int left, int bottom, int right, Colours c) {
  return h.regionHas(top, left, bottom, right, c.fg, c.bg);
}

inline const std::string kDistributionQuestion = "Where is the DISTRIBUTION disk (A, B, C, D, E, F, G, H)  [A] ";
inline const std::string kNewTargetQuestion = "On which HARD DISK DRIVE will QV be installed (C, D, E, F, G) ";
inline const std::string kUpgradeTargetQuestion = "Which DRIVE contains the earlier VERSION of QV (C, D, E, F, G)";
inline const std::string kDirectoryLabel = "Enter a name for the sub-directory   ";
inline const std::string kCorrectQuestion = "Are the above selections CORRECT ( Y or N ) [Y] ";

inline const std::string kContinueQuestion = " Continue with the installation of QV  ( Y or N ) [Y] ";

// The first screen after the colour question: the compression notice and the
// continue question under the title panel.
inline std::map<int, std::string> compressionNotice() {
  return with(titlePanel(), {{10, rowWith(8, " Quennoral Vistrak is distributed in compressed format.  After QV ")},
                             {11, rowWith(8, " has been  expanded by the install  process, it will occupy aprox ")},
                             {12, rowWith(8, " 1.8 MB of disk space.  When the program is running, it will NEED ")},
                             {13, rowWith(8, " an additional 500 KB of free disk space to store TEMP work files ")},
                             {15, rowWith(8, " BE SURE YOU HAVE READ THE FILE `QV_INSTL.DOC' BEFORE PROCEEDING. ")},
                             {17, rowWith(8, kContinueQuestion)}});
}

// The notice of an already expanded copy, under the continue question.
inline std::map<int, std::string> expandedCopyNotice() {
  return {{19, rowWith(32, "****  NOTICE  ****")},
          {20, rowWith(8, " If you received this program from a bulletin board service(BBS), ")},
          {21, rowWith(8, " it ISN'T necessary to run this install program. The files should ")},
          {22, rowWith(8, " be un-compressed and ready for use.    Answer NO to the question ")},
          {23, rowWith(8, " above.  Type QV at the DOS prompt to start the program. ")}};
}

// The report of a first archive that cannot be found, with the failure line
// and the end banner.
inline std::map<int, std::string> unableToLocate(const std::string& drive) {
  const std::string margin(15, ' ');
  return {{12, rowWith(21, "Unable to locate QUENVIS1.EXE on drive " + drive)},
          {13, rowWith(1, margin + "Please check to see that QV DISK # 1 is in drive " + drive)},
          {14, rowWith(1, margin + "or, if installing from a HARD disk, that QUENVIS1.EXE")},
          {15, rowWith(1, margin + "is in the SAME sub-directory as the install program.")},
          {16, rowWith(18, kFailureLine)},
          {22, rowWith(28, kBannerTop)},
          {23, rowWith(29, kBannerBottom)}};
}

}  // namespace qv::test
