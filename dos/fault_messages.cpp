#include "dos/fault_messages.h"

#include "dos/interpreter_messages.h"

namespace qv::message {

FaultText forFault(DosFault fault, char drive, Access access, std::string_view name) {
  const bool reading = access == Access::Reading;
  switch (fault) {
    case DosFault::None: break;
    case DosFault::NoSuchDrive: return {std::string(kInvalidDrive), true};
    // Nobody is asked to retry: the command ends here.
    case DosFault::NotReady: return {reading ? notReadyReading(drive) : notReadyWriting(drive), true};
    // A disk that holds no file system, and one whose data cannot be read.
    case DosFault::Unformatted:
      return {std::string(reading ? "General failure reading drive " : "General failure writing drive ") + drive, true};
    case DosFault::ReadError:
      return {std::string(reading ? "Data error reading drive " : "Data error writing drive ") + drive, true};
    // Also a destination ending in "\" whose directory does not exist:
    // nothing is created in its place.
    case DosFault::PathNotFound:
    case DosFault::PathTooLong: return {std::string(kPathNotFound)};
    case DosFault::InvalidName:
      return {reading ? std::string(kFileNotFound) + std::string(name) : std::string(kCreationError)};
    case DosFault::FileNotFound: return {std::string(kFileNotFound) + std::string(name)};
    // Also every write on a CD-ROM drive: the CD-ROM extensions answer it
    // with DOS error 5, which COPY reports in these words (MS-DOS 4.0's
    // COPYPR1.ASM, PROCDEST: a failed create prints its extended error;
    // dosbox-staging's src/dos/drive_iso.cpp sets DOSERR_ACCESS_DENIED for
    // every create, delete, rename and directory made or removed).
    case DosFault::AccessDenied: return {std::string(kAccessDenied)};
    case DosFault::DiskFull: return {std::string(kDiskFull)};
    case DosFault::CannotCreate: return {std::string(kCreationError)};
    case DosFault::SameFile: return {std::string(kOntoItself)};
    case DosFault::WriteProtected: return {writeProtect(drive)};
  }
  return {};
}

}  // namespace qv::message
