// What the DOS layer printed, read back from a simulated console: the rows
// a command line left, and the cells and free-space line of a listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "dos/disk_services.h"

namespace qv::test {

inline std::string trimmedRow(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The rows `line` printed from the top of a cleared screen, the blank ones
// at the end left out.
inline std::vector<std::string> commandRows(SimulatedConsole& console, DiskServices& services,
                                            const std::string& line) {
  console.clearScreen();
  console.moveCursor(1, 1);
  services.runCommand(line);
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(trimmedRow(console.rowText(r)));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The cells of a listing printed from row 1 (which must succeed), and its
// free-space line.
inline std::vector<std::string> listingCells(SimulatedConsole& console, DiskServices& services,
                                             std::string_view pattern, std::string* freeLine = nullptr) {
  console.clearScreen();
  console.moveCursor(1, 1);
  EXPECT_EQ(services.listFiles(pattern), ServiceResult{}) << pattern;
  std::vector<std::string> cells;
  for (int row = 2; row <= 25; ++row) {
    const std::string r = console.rowText(row);
    if (r.find("Bytes free") != std::string::npos) {
      if (freeLine) *freeLine = trimmedRow(r);
      break;
    }
    for (int cell = 0; cell < 4; ++cell) {
      std::string name = trimmedRow(r.substr(static_cast<std::size_t>(cell) * 18, 18));
      if (!name.empty()) cells.push_back(name);
    }
  }
  return cells;
}

}  // namespace qv::test
