#include <gtest/gtest.h>

#include "console/simulated_console.h"
#include "dialogue/title_panel.h"

namespace qv {
namespace {

// Fills the screen with a pattern so that untouched cells can be told apart.
void fill(SimulatedConsole& con) {
  for (int r = 1; r <= 25; ++r) {
    con.moveCursor(r, 1);
    con.printText(std::string(r == 25 ? 79 : 80, '.'));
  }
}

struct Scheme {
  int textBg;
};

class TitlePanelTest : public ::testing::TestWithParam<Scheme> {
 protected:
  void SetUp() override {
    con.setTextMode();
    state.textBg = GetParam().textBg;
    con.setColours(7, state.textBg);
    fill(con);
  }
  InstallState state;
  SimulatedConsole con;
};

TEST_P(TitlePanelTest, NewInstallationShowsTheTitleBlock) {
  showTitlePanel(state, con);
  const std::string rows[] = {std::string(33, ' '), "       QUENNORAL  VISTRAK        ", std::string(33, ' '),
                              "      INSTALLATION PROGRAM       ", std::string(33, ' ')};
  for (int i = 0; i < 5; ++i) {
    int r = 3 + i;
    EXPECT_EQ(con.rowText(r), std::string(24, '.') + rows[i] + std::string(23, '.')) << r;
  }
  EXPECT_TRUE(con.regionHas(3, 25, 7, 57, state.textBg, 7));
  EXPECT_TRUE(con.regionHas(3, 1, 7, 24, 7, state.textBg));
  EXPECT_TRUE(con.regionHas(3, 58, 7, 80, 7, state.textBg));
  EXPECT_EQ(con.rowText(1), std::string(80, '.'));
  EXPECT_EQ(con.rowText(2), std::string(80, '.'));
  EXPECT_EQ(con.screen().cursorRow(), 7);
  EXPECT_EQ(con.screen().cursorCol(), 58);
  EXPECT_EQ(con.screen().foreground(), 7);
  EXPECT_EQ(con.screen().background(), state.textBg);
}

TEST_P(TitlePanelTest, UpgradeShowsTheFramedWarning) {
  state.upgrading = true;
  showTitlePanel(state, con);
  const std::string rule(55, '\xCD');
  const std::string rows[] = {
      " \xC9" + rule + "\xBB ",
      " \xBA                  ****  WARNING  ****                  \xBA ",
      " \xBA   YOU ARE  USING  INSTALL TO UPGRADE FROM AN EARLIER  \xBA ",
      " \xBA   VERSION OF QUENNORAL VISTRAK  (Ver 2.x OR Ver 3.x)  \xBA ",
      " \xBA   New users should ANSWER NO to the UPGRADE question  \xBA ",
      " \xC8" + rule + "\xBC ",
  };
  for (int i = 0; i < 6; ++i) {
    int r = 2 + i;
    ASSERT_EQ(rows[i].size(), 59u);
    EXPECT_EQ(con.rowText(r), std::string(11, '.') + rows[i] + std::string(10, '.')) << r;
  }
  EXPECT_TRUE(con.regionHas(2, 12, 7, 70, state.textBg, 7));
  EXPECT_EQ(con.rowText(1), std::string(80, '.'));
  EXPECT_EQ(con.rowText(8), std::string(80, '.'));
  EXPECT_EQ(con.screen().cursorRow(), 8);
  EXPECT_EQ(con.screen().cursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothColourSchemes, TitlePanelTest, ::testing::Values(Scheme{1}, Scheme{0}),
                         [](const auto& info) { return info.param.textBg == 1 ? "Colour" : "Monochrome"; });

}  // namespace
}  // namespace qv
