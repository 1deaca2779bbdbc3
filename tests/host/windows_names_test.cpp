// The names Windows keeps or cannot hold, as the stub, qv-mkdist.exe and the
// DOS layer's Windows files see them: one table, on every platform.
#include "host/windows_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace qv {
namespace {

struct NameCase {
  const char* name;
  WindowsNameProblem problem;
  unsigned long device;  // the device part's length
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class WindowsNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowsNames, AreJudgedAsWindowsDoes) {
  const NameCase& c = GetParam();
  EXPECT_EQ(windowsNameProblem(c.name, std::strlen(c.name)), c.problem);
  EXPECT_EQ(windowsDeviceLength(c.name, std::strlen(c.name)), c.device);
}

using P = WindowsNameProblem;
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsNames,
    ::testing::Values(
        NameCase{"CON", P::Device, 3}, NameCase{"con.txt", P::Device, 3}, NameCase{"Nul.tar.gz", P::Device, 3},
        NameCase{"PRN .TXT", P::Device, 3}, NameCase{"aux", P::Device, 3}, NameCase{"CONIN$", P::Device, 6},
        NameCase{"conout$.log", P::Device, 7}, NameCase{"COM1", P::Device, 4}, NameCase{"lpt9.prn", P::Device, 4},
        // Microsoft's rules list the ports 0 and the superscript digits too.
        NameCase{"COM0", P::Device, 4}, NameCase{"lpt0.txt", P::Device, 4}, NameCase{"COM\xc2\xb9", P::Device, 5},
        NameCase{"com\xc2\xb2.dat", P::Device, 5}, NameCase{"LPT\xc2\xb3", P::Device, 5},
        NameCase{"Lpt\xc2\xb9 .x", P::Device, 5},
        // Names that only look like them.
        NameCase{"COM10", P::None, 0}, NameCase{"LPT", P::None, 0}, NameCase{"COM\xc2\xb4", P::None, 0},
        NameCase{"COM\xc2\xbd", P::None, 0}, NameCase{"CONFIG.SYS", P::None, 0}, NameCase{"NULL", P::None, 0},
        NameCase{"XCON", P::None, 0}, NameCase{"CON_", P::None, 0}, NameCase{".CON", P::None, 0},
        NameCase{"\xc3\x84.TXT", P::None, 0},
        // What Windows refuses or reads as something else.
        NameCase{"A\\B", P::Backslash, 0}, NameCase{"A.TXT:S", P::Colon, 0}, NameCase{"C:X", P::Colon, 0},
        NameCase{"WHAT?", P::Character, 0}, NameCase{"A*B", P::Character, 0}, NameCase{"A<B", P::Character, 0},
        NameCase{"A|B", P::Character, 0}, NameCase{"A\"B", P::Character, 0}, NameCase{"TAB\tX", P::Character, 0},
        NameCase{"END.", P::TrailingDotOrBlank, 0}, NameCase{"BLANK ", P::TrailingDotOrBlank, 0},
        // The first problem is told: a device name with a bad character is the character's.
        NameCase{"CON?", P::Character, 0}, NameCase{"NUL.", P::TrailingDotOrBlank, 3}),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + "_" + std::to_string(info.index);
    });

}  // namespace
}  // namespace qv
