// What a console device needs to know of the machine behind it: the status
// line it may show below the DOS screen, and the disk-swap key.
#pragma once

#include <string>

namespace qv {

class MachineStatus {
 public:
  virtual ~MachineStatus() = default;
  // One line of text (ASCII) about the removable drives, e.g. which disk is in.
  virtual std::string statusLine() const = 0;
  // The swap key was pressed: the next disk of the stack goes in.
  virtual void swapDisk() = 0;
  // The key that selects the next removable drive was pressed.
  virtual void selectNextDrive() {}
};

}  // namespace qv
