// Copies large enough to take many rounds of the copy loop.
#include "tests/dos/interpreter_fixture.h"

namespace qv::test {
namespace {

std::string patterned(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
  return data;
}

TEST_F(InterpreterTest, LargeFilesArriveByteForByte) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{128 * 1024}, std::size_t{3 * 1024 * 1024 + 17}}) {
    SCOPED_TRACE(size);
    const std::string data = patterned(size);
    file("C", "IN.DAT", data);
    file("C", "OUT.DAT", "previous, longer than some of the sources");
    console_.clearScreen();
    run("COPY IN.DAT OUT.DAT");
    EXPECT_EQ(screenLines(), Lines{"        1 file(s) copied"});
    EXPECT_TRUE(contents(host("C", "OUT.DAT")) == data);
  }
}

}  // namespace
}  // namespace qv::test
