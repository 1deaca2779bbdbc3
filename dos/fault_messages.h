// What the interpreter prints for a fault, in COMMAND.COM's words: the one
// place where faults become messages, for COPY, program starts and drive
// switches alike.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_fault.h"

namespace qv::message {

// Whether the fault was met reading a disk or writing one.
enum class Access { Reading, Writing };

struct FaultText {
  std::string text;
  // A critical error of the drive (it does not answer, it cannot be read):
  // it ends the command there and then, without COPY's count of the files
  // copied. Every other failure is the command's own, followed by the count.
  bool critical = false;
};

// The words for `fault` met on `drive`; `name` is what "File not found - "
// names (the name as typed, or the file that went).
FaultText forFault(DosFault fault, char drive, Access access, std::string_view name = {});

}  // namespace qv::message
