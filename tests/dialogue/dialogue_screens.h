// What the dialogue's screens show, row by row, for the tests of this area.
#pragma once

#include <map>
#include <string>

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
inline const std::string kFailureLine = " Program installation was ** NOT ** successful ";
inline const std::string kBannerTop = " --==> END OF INSTALL <==-- ";
inline const std::string kBannerBottom = " Press any key to EXIT !! ";

// The title panel of a new installation, rows 3 to 7.
inline std::map<int, std::string> titlePanelRows() {
  const std::string blank(33, ' ');
  return {{3, rowWith(25, blank)},
          {4, rowWith(25, "       QUENNORAL  VISTRAK        ")},
          {5, rowWith(25, blank)},
          {6, rowWith(25, "      INSTALLATION PROGRAM       ")},
          {7, rowWith(25, blank)}};
}

// The upgrade warning box, rows 2 to 7 (code page 437 frame characters).
inline std::map<int, std::string> warningBoxRows() {
  const std::string rule(55, '\xCD');
  return {{2, rowWith(12, " \xC9" + rule + "\xBB ")},
          {3, rowWith(12, " \xBA                  ****  WARNING  ****                  \xBA ")},
          {4, rowWith(12, " \xBA   YOU ARE  USING  INSTALL TO UPGRADE FROM AN EARLIER  \xBA ")},
          {5, rowWith(12, " \xBA   VERSION OF QUENNORAL VISTRAK  (Ver 2.x OR Ver 3.x)  \xBA ")},
          {6, rowWith(12, " \xBA   New users should ANSWER NO to the UPGRADE question  \xBA ")},
          {7, rowWith(12, " \xC8" + rule + "\xBC ")}};
}

// Rows on top of others: later maps win.
inline std::map<int, std::string> withRows(std::map<int, std::string> base, const std::map<int, std::string>& more) {
  for (const auto& [row, text] : more) base[row] = text;
  return base;
}

}  // namespace qv::test
