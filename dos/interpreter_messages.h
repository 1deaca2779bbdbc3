// The command interpreter's messages, in COMMAND.COM's words, and how each
// reaches the screen: at the cursor, ended by a line end.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"

namespace qv::message {

inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kFileNotFound = "File not found - ";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kOntoItself = "File cannot be copied onto itself";
inline constexpr std::string_view kDiskFull = "Insufficient disk space";
inline constexpr std::string_view kCreationError = "File creation error";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kRequiredParameter = "Required parameter missing";
inline constexpr std::string_view kTooManyParameters = "Too many parameters";
inline constexpr std::string_view kInvalidSwitch = "Invalid switch - ";
inline constexpr std::string_view kSeveralIntoOne = "Cannot copy several files into one file";
inline constexpr std::string_view kExeError = "Error in EXE file";
inline constexpr std::string_view kNoMemory = "Insufficient memory";

inline std::string notReadyReading(char drive) { return std::string("Not ready reading drive ") + drive; }
inline std::string notReadyWriting(char drive) { return std::string("Not ready writing drive ") + drive; }
inline std::string writeProtect(char drive) { return std::string("Write protect error writing drive ") + drive; }

// "        1 file(s) copied": the count right-aligned in nine characters.
inline std::string filesCopied(int count) {
  char text[40];
  std::snprintf(text, sizeof text, "%9d file(s) copied", count);
  return text;
}

inline void printLine(Console& console, std::string_view text) {
  console.printText(text);
  console.endLine();
}

}  // namespace qv::message
