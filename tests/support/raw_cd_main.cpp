// qv_test_raw_cd ISO BIN FORMAT: writes the sectors of the CD image ISO as
// the raw sectors of a data track (FORMAT: MODE1/2352, MODE2/2352,
// MODE2/2336 or MODE1/2048) into BIN, for the end-to-end runs over CUE/BIN
// images.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

#include "tests/support/raw_cd.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qv_test_raw_cd ISO BIN FORMAT\n");
    return 2;
  }
  const std::string_view name = argv[3];
  std::optional<qv::iso::SectorFormat> format;
  for (const auto f : {qv::iso::SectorFormat::mode1Cooked, qv::iso::SectorFormat::mode1Raw,
                       qv::iso::SectorFormat::mode2Raw, qv::iso::SectorFormat::mode2Headerless})
    if (qv::iso::formatName(f) == name) format = f;
  std::ifstream in(argv[1], std::ios::binary);
  if (!format || !in) {
    std::fprintf(stderr, "qv_test_raw_cd: no such format or image\n");
    return 2;
  }
  const std::vector<std::uint8_t> iso(std::istreambuf_iterator<char>(in), {});
  const std::vector<std::uint8_t> raw = qv::test::rawSectors(iso, *format);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  return out ? 0 : 1;
}
