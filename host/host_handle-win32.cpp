#include <windows.h>

#include "host/host_handle.h"

namespace qv {

bool closeNativeHandle(NativeHandle handle) {
  if (handle == kNoHandle || handle == 0) return true;
  return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

}  // namespace qv
