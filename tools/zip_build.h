// Writing the ZIP part of a self-extracting archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::tools {

struct ZipMember {
  std::string name;            // as stored, e.g. "QV.BAT" or "SUB/NOTES.TXT"
  std::vector<char> contents;  // empty for a directory
  bool directory = false;
  bool executable = false;  // stored as 0755, else 0644
};

// A deflated ZIP of the members in the order given, with a fixed time and
// owner on every entry so that equal input gives equal bytes.
std::vector<char> buildZip(const std::vector<ZipMember>& members);

// Shifts every offset the ZIP records by prefixLength, as when the ZIP is
// appended to a program of that length; readers that take the offsets
// literally then find every entry. Returns false (and leaves zip unchanged)
// when the data is not a plain ZIP this can adjust (no end record, ZIP64).
bool relocateZip(std::vector<char>& zip, std::uint64_t prefixLength);

}  // namespace qv::tools
