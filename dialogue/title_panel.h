// The highlighted block at the top of most screens: the title panel, or the
// framed upgrade warning once the run is an upgrade.
#pragma once

#include <string>

#include "console/console.h"
#include "dialogue/install_state.h"

namespace qv {

// Code page 437 double-line box characters.
namespace box {
constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kVertical = '\xBA';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
}  // namespace box

// " ╔═══…═══╗ " with `inner` horizontal rules, and the matching bottom line.
std::string boxTopLine(int inner);
std::string boxBottomLine(int inner);
// " ║" + text + "║ ".
std::string boxTextLine(const std::string& text);

void showTitlePanel(const InstallState& state, Console& console);

}  // namespace qv
