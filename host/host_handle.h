// The one owner of a host handle: a file or folder held open, a pipe's end,
// a process. The handle is closed when its owner goes. The value is the
// platform's own (a file descriptor on POSIX, a HANDLE on Windows), held in
// an integer wide enough for either, so that code above the platform files
// can pass it along without knowing which it is.
//
// Header and plain functions only: the self-extracting stub, which links
// without the C++ library, uses it too.
#pragma once

#include <stdint.h>

namespace qv {

using NativeHandle = intptr_t;

// No handle: -1 is what the system's open calls give on failure on both
// platforms (an invalid file descriptor; INVALID_HANDLE_VALUE).
inline constexpr NativeHandle kNoHandle = -1;

// Closes a handle of this platform; false when the system reports an error
// (the handle is gone either way). Defined in host_handle-<platform>.cpp.
bool closeNativeHandle(NativeHandle handle);

class HostHandle {
 public:
  HostHandle() = default;
  explicit HostHandle(NativeHandle handle) : handle_(handle) {}
  ~HostHandle() { reset(); }
  HostHandle(HostHandle&& other) noexcept : handle_(other.release()) {}
  HostHandle& operator=(HostHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  HostHandle(const HostHandle&) = delete;
  HostHandle& operator=(const HostHandle&) = delete;

  NativeHandle get() const { return handle_; }
  bool valid() const { return handle_ != kNoHandle; }
  // Gives the handle up without closing it.
  NativeHandle release() {
    const NativeHandle handle = handle_;
    handle_ = kNoHandle;
    return handle;
  }
  void reset(NativeHandle handle = kNoHandle) {
    if (handle_ != kNoHandle) closeNativeHandle(handle_);
    handle_ = handle;
  }
  // Closes the handle now and tells whether the system reported an error
  // (a full disk can show only at close).
  bool close() { return closeNativeHandle(release()); }

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace qv
