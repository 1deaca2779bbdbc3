// The presence probe's listing as BASIC's FILES prints it: four cells of 18
// characters a row (the 8.3 name, then "<DIR> " or six blanks), then the
// free space on a row of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "dos/disk.h"

namespace qv {

class Console;

// Prints from the cursor; every row it fills is ended.
void printDosListing(Console& console, const std::vector<DosEntry>& matches, std::uint64_t freeBytes);

}  // namespace qv
