// Names of PC keys as people write them, for files that list keys: a
// printable character stands for itself ("Y", "y", "3", "\"), other keys have
// names ("Enter", "Escape", "Space", "F1", "Left", "Ctrl+C"). Keys are the
// console's key texts: one character for an ordinary key, "\0" plus the scan
// code for an extended key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The name of a key; keys without a name of their own are "Code N" and
// "Scan N".
std::string keyName(std::string_view key);
// The key of a name (the names keyName gives, the long names case-blind,
// and Ctrl+H, Ctrl+I, Ctrl+M and Ctrl+[ for Backspace, Tab, Enter and
// Escape); none for a name that is not a key.
std::optional<std::string> keyNamed(std::string_view name);

// The keys that belong to the machine and never reach the installer: F12
// puts the next disk into a removable drive, Shift+F12 makes the next
// removable drive the one F12 acts on.
std::string swapKey();
bool isSwapKey(std::string_view key);
std::string selectDriveKey();
bool isSelectDriveKey(std::string_view key);

}  // namespace qv
