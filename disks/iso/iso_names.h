// Names as ISO 9660 records them ("README.TXT;1", "SUB") and as DOS shows
// them through its CD-ROM extensions: the version after ';' dropped, the
// name cut to 8 characters and the extension to 3, a to z upper-cased
// ("LONGFILENAME.TEXT;1" is LONGFILE.TEX).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::iso {

// The "." and ".." records of a directory: one byte, 0 or 1.
bool isDotIdentifier(std::span<const std::uint8_t> identifier);

// The DOS form of a file or directory identifier. Other bytes (blanks,
// control bytes, bytes above 127, a second dot) stay as they are: which
// names a DOS program may see is the DOS layer's rule. Empty when no name
// is left (";1", ".TXT;1").
std::string dosNameOf(std::span<const std::uint8_t> identifier);
// The same for a name in DOS form ("readme.txt"), as a lookup compares it.
std::string dosNameOf(std::string_view name);

// Whether `name` is a name of level 1 made of d-characters (A to Z, 0 to 9,
// _): "NAME.EXT" (1 to 8 and 0 to 3 characters) for a file, "NAME" (1 to 8)
// for a directory.
bool isLevel1Name(std::string_view name, bool directory);
// The identifier recorded for such a name: "NAME.EXT;1", "NAME.;1" for a
// file without an extension, "NAME" for a directory.
std::string identifierOf(std::string_view name, bool directory);
// Compares two identifiers in the order of a directory: the name, then the
// extension, each as if padded with blanks.
bool identifierBefore(std::string_view a, std::string_view b);

}  // namespace qv::iso
