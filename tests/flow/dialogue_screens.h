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

}  // namespace qv::test
