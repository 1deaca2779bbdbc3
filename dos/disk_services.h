// The DOS file services and command interpreter as the installer sees them.
#pragma once

#include <ostream>
#include <string_view>

namespace qv {

// A failed service. Four codes are told apart by the installer; any other
// failure keeps the system's own code (68, for example, for a drive that
// does not exist).
enum class ServiceError : int {
  CannotCreateDirectory = 5,
  FileNotFound = 53,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathNotFound = 76,
};

// What a service did: ok(), or the ServiceError it failed with. It cannot be
// dropped by accident; a caller that has no use for it says so with (void).
class [[nodiscard]] ServiceResult {
 public:
  constexpr ServiceResult() = default;                                           // success
  constexpr ServiceResult(ServiceError error) : failed_(true), error_(error) {}  // NOLINT: a failure converts

  constexpr bool ok() const { return !failed_; }
  // The failure; meaningful only when !ok().
  constexpr ServiceError error() const { return error_; }
  constexpr bool failedWith(ServiceError error) const { return failed_ && error_ == error; }

  constexpr bool operator==(const ServiceResult&) const = default;

 private:
  bool failed_ = false;
  ServiceError error_ = ServiceError::FileNotFound;
};

// For test reports: "ok" or the DOS error number.
inline std::ostream& operator<<(std::ostream& out, ServiceResult result) {
  return result.ok() ? out << "ok" : out << "error " << static_cast<int>(result.error());
}

class DiskServices {
 public:
  virtual ~DiskServices() = default;

  // Runs a command line through the command interpreter; its output appears
  // at the console's cursor. Reports nothing.
  virtual void runCommand(std::string_view commandLine) = 0;
  // Lists the matches of a pattern at the cursor (the presence probe).
  virtual ServiceResult listFiles(std::string_view pattern) = 0;
  // Deletes every file that matches the pattern and may be deleted;
  // PermissionDenied when some matches could not go (they stay).
  virtual ServiceResult deleteFiles(std::string_view pattern) = 0;
  virtual ServiceResult makeDirectory(std::string_view name) = 0;
  virtual ServiceResult changeDirectory(std::string_view name) = 0;
  // The outcome of the last program that runCommand was asked to start (DOS's
  // ERRORLEVEL): its exit code, or non-zero when it could not be started; 0
  // before any. A self-extracting archive that fails returns non-zero, which
  // lets the installer tell a failed expansion from success.
  virtual int errorLevel() const = 0;
  // The letter of the current drive (DOS's get-current-drive): tells whether
  // a drive switch through runCommand took effect.
  virtual char currentDrive() const = 0;
};

}  // namespace qv
