// Names as a FAT directory entry stores them: 8 bytes of name and 3 of
// extension, padded with blanks, without the dot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::fat {

using StoredName = std::array<std::uint8_t, 11>;

// The first 11 bytes of a directory entry; a leading 0x05 stands for 0xE5
// (which marks a deleted entry in that place).
StoredName storedNameOf(std::span<const std::uint8_t> entry);
// The "." and ".." entries of a subdirectory.
bool isDotEntry(const StoredName& stored);
// "NAME.EXT", or "NAME" without an extension; blanks at the end of each
// field dropped.
std::string displayName(const StoredName& stored);
// The 11 bytes of a volume label, blanks at the end dropped.
std::string storedLabel(std::span<const std::uint8_t> bytes);
// The stored form of "NAME.EXT" (a to z upper-cased): none when the name
// field is empty or longer than 8, the extension longer than 3, or there is
// a second dot.
std::optional<StoredName> storedNameFor(std::string_view name);
// Whether every byte of a stored name (or label) is one DOS allows in a
// directory entry: digits, upper-case letters and ! # $ % & ' ( ) - @ ^ _
// ` { } ~, with blanks only as padding at the end of each field (a label
// may hold blanks inside).
bool isStorableName(const StoredName& stored);
bool isStorableLabel(std::string_view label);

}  // namespace qv::fat
