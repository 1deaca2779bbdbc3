// Rows of the screens that every area's tests expect, as a user reads them.
#pragma once

#include <map>
#include <string>

#include "tests/support/installer_harness.h"

namespace qv::test {

using Rows = std::map<int, std::string>;

inline const std::string kFailureLine = " Program installation was ** NOT ** successful ";
inline const std::string kBannerTop = " --==> END OF INSTALL <==-- ";
inline const std::string kBannerBottom = " Press any key to EXIT !! ";

// The title panel of a new installation, rows 3 to 7.
inline Rows titlePanel() {
  const std::string blank(33, ' ');
  return {{3, rowWith(25, blank)},
          {4, rowWith(25, "       QUENNORAL  VISTRAK        ")},
          {5, rowWith(25, blank)},
          {6, rowWith(25, "      INSTALLATION PROGRAM       ")},
          {7, rowWith(25, blank)}};
}

// The upgrade warning box, rows 2 to 7 (code page 437 frame characters).
inline Rows warningBox() {
  const std::string rule(55, '\xCD');
  return {{2, rowWith(12, " \xC9" + rule + "\xBB ")},
          {3, rowWith(12, " \xBA                  ****  WARNING  ****                  \xBA ")},
          {4, rowWith(12, " \xBA   YOU ARE  USING  INSTALL TO UPGRADE FROM AN EARLIER  \xBA ")},
          {5, rowWith(12, " \xBA   VERSION OF QUENNORAL VISTRAK  (Ver 2.x OR Ver 3.x)  \xBA ")},
          {6, rowWith(12, " \xBA   New users should ANSWER NO to the UPGRADE question  \xBA ")},
          {7, rowWith(12, " \xC8" + rule + "\xBC ")}};
}

// Rows over others: later ones win.
inline Rows with(Rows base, const Rows& more) {
  for (const auto& [row, text] : more) base[row] = text;
  return base;
}

}  // namespace qv::test
