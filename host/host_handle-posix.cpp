#include <unistd.h>

#include "host/host_handle.h"

namespace qv {

bool closeNativeHandle(NativeHandle handle) {
  if (handle == kNoHandle) return true;
  // Linux closes the descriptor even when close reports EINTR: never retry.
  return ::close(static_cast<int>(handle)) == 0;
}

}  // namespace qv
