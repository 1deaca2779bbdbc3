// Why a DOS operation failed: a path that could not be located, a disk that
// does not answer or cannot be read, a write the disk refused. Each user of
// the layer turns these into its own words in one place (the interpreter's
// messages, the disk services' error codes).
#pragma once

namespace qv {

enum class DosFault {
  None,
  InvalidName,   // a bad character, a second dot, an empty element, a wildcard before the last element
  NoSuchDrive,   // the letter names no drive
  NotReady,      // no disk in the drive, or its folder cannot be read
  PathNotFound,  // a directory element does not exist (or the current directory vanished)
  PathTooLong,   // the directory would be more than 67 characters as "C:\DIR\..."
  Unformatted,   // the disk holds no file system it can be read as (an image of zeros, of 3 bytes, of something else)
  ReadError,     // what the disk holds cannot be read whole (a damaged image)
  // What writing meets.
  FileNotFound,    // no such file (or it went while it was being copied)
  AccessDenied,    // a read-only file, a file this user may not read or write
  DiskFull,        // no room left for the file
  CannotCreate,    // the name is taken by a directory, or the file cannot be made
  SameFile,        // a copy onto its own source
  WriteProtected,  // the disk takes no writes at all (a diskette image)
};

}  // namespace qv
