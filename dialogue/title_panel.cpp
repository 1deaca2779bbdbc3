#include "dialogue/title_panel.h"

#include "dialogue/dialogue.h"

namespace qv {

std::string boxTopLine(int inner) {
  return std::string(" ") + box::kTopLeft + std::string(static_cast<std::size_t>(inner), box::kHorizontal) +
         box::kTopRight + " ";
}

std::string boxBottomLine(int inner) {
  return std::string(" ") + box::kBottomLeft + std::string(static_cast<std::size_t>(inner), box::kHorizontal) +
         box::kBottomRight + " ";
}

std::string boxTextLine(const std::string& text) {
  return std::string(" ") + box::kVertical + text + box::kVertical + " ";
}

void showTitlePanel(const InstallState& state, Console& console) {
  setHighlight(state, console);
  if (state.upgrading) {
    const std::string rows[] = {
        boxTopLine(55),
        boxTextLine("                  ****  WARNING  ****                  "),
        boxTextLine("   YOU ARE  USING  INSTALL TO UPGRADE FROM AN EARLIER  "),
        boxTextLine("   VERSION OF QUENNORAL VISTRAK  (Ver 2.x OR Ver 3.x)  "),
        boxTextLine("   New users should ANSWER NO to the UPGRADE question  "),
        boxBottomLine(55),
    };
    int row = 2;
    for (const std::string& text : rows) {
      console.moveCursor(row++, 12);
      console.printText(text);
      console.endLine();
    }
  } else {
    const std::string blank(33, ' ');
    struct Line {
      const std::string text;
      bool endsLine;
    };
    const Line lines[] = {
        {blank, false}, {"       QUENNORAL  VISTRAK        ", true},
        {blank, false}, {"      INSTALLATION PROGRAM       ", true},
        {blank, false},
    };
    int row = 3;
    for (const Line& line : lines) {
      console.moveCursor(row++, 25);
      console.printText(line.text);
      if (line.endsLine) console.endLine();
    }
  }
  setNormal(state, console);
}

}  // namespace qv
