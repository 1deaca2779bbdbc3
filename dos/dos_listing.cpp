#include "dos/dos_listing.h"

#include <string>

#include "console/console.h"
#include "dos/dos_name.h"

namespace qv {

void printDosListing(Console& console, const std::vector<DosEntry>& matches, std::uint64_t freeBytes) {
  constexpr int kCellsPerRow = 4;
  int inRow = 0;
  for (const DosEntry& entry : matches) {
    console.printText(dosListingName(entry.dosName) + (entry.directory ? "<DIR> " : "      "));
    if (++inRow == kCellsPerRow) {
      console.endLine();
      inRow = 0;
    }
  }
  if (console.screen().cursorCol() != 1) console.endLine();
  console.printText(" " + std::to_string(freeBytes) + " Bytes free");
  console.endLine();
}

}  // namespace qv
