#include <windows.h>

#include <system_error>

#include "host/host_files-win32.h"
#include "host/host_handle.h"
#include "host/image_file.h"

namespace qv::host {

namespace {

HANDLE handleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

class OpenImageFile final : public ImageFile {
 public:
  OpenImageFile(HostHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      OVERLAPPED at{};
      const std::uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      const std::size_t left = out.size() - done;
      const DWORD ask = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD got = 0;
      // A file that shrank since it was opened has no more bytes to give.
      if (!::ReadFile(handleOf(file_.get()), out.data() + done, ask, &got, &at) || got == 0) return false;
      done += got;
    }
    return true;
  }

 private:
  HostHandle file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ImageFile> openImageFile(const std::filesystem::path& path) {
  if (path.empty()) return nullptr;
  // Read access only, and others may go on reading and writing it as they
  // did: the image is never written from here.
  const std::wstring name = win32::longPath(path);
  HANDLE opened = ::CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE)
    opened = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return nullptr;
  HostHandle file(reinterpret_cast<NativeHandle>(opened));
  // A last-access time of all ones tells the system not to move it for the
  // reads through this handle (where the handle may set times at all).
  const FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
  ::SetFileTime(opened, nullptr, &keep, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(opened, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      ::GetFileType(opened) != FILE_TYPE_DISK)
    return nullptr;
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return std::make_unique<OpenImageFile>(std::move(file), size);
}

}  // namespace qv::host
