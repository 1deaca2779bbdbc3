// The few procedures every question of the installer is made of.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>

#include "console/console.h"
#include "dialogue/install_state.h"

namespace qv {

void setNormal(const InstallState& state, Console& console);
void setHighlight(const InstallState& state, Console& console);

// One highlighted blank at the cursor; the cursor stays after it.
void showAnswerCell(const InstallState& state, Console& console);
// Shows the answer cell and waits for a key of the set; others are ignored.
std::uint8_t askKey(const InstallState& state, Console& console, const std::set<std::uint8_t>& allowed);
// Y, y, N, n, Return or Escape into lastKey; Escape ends the run.
void askYesNo(InstallState& state, Console& console);
// The questions test only for the letter that leads away from the default.
inline bool answeredNo(const InstallState& state) { return state.lastKey == 'N' || state.lastKey == 'n'; }
inline bool answeredYes(const InstallState& state) { return state.lastKey == 'Y' || state.lastKey == 'y'; }
void echoAnswer(Console& console, int row, int col, std::uint8_t code);
void waitAnyKey(Console& console);
void blankRows(Console& console, int row, int col, int width, int count);

}  // namespace qv
