// What a console device needs to know of the machine behind it: the status
// line it may show below the DOS screen, and the machine's own keys, which
// the console hands to it and never to the installer.
#pragma once

#include <string>

namespace qv {

// How the status line names those keys; the terminal console decodes them.
inline constexpr const char* kSwapKeyName = "F12";
// Ctrl+backslash stands in where a terminal sends nothing for Shift+F12 (the
// Linux console).
inline constexpr const char* kSelectDriveKeyNames = "Shift+F12 or Ctrl+\\";

class MachineStatus {
 public:
  virtual ~MachineStatus() = default;
  // One line of text (ASCII) about the removable drives, e.g. which disk is in.
  virtual std::string statusLine() const = 0;
  // The swap key was pressed: the next disk goes into the selected removable
  // drive.
  virtual void swapDisk() = 0;
  // The key that selects the next removable drive was pressed.
  virtual void selectNextDrive() = 0;
};

}  // namespace qv
