#include <windows.h>

#include <cerrno>

#include "host/host_files-win32.h"
#include "host/host_handle.h"
#include "host/writable_image.h"

namespace qv::host {

namespace {

HANDLE handleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED at(std::uint64_t position) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(position);
  o.OffsetHigh = static_cast<DWORD>(position >> 32);
  return o;
}

DWORD piece(std::size_t left) { return left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left); }

class OpenWritableImage final : public WritableImage {
 public:
  OpenWritableImage(HostHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t size() const override { return size_; }

  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    for (std::size_t done = 0; done < out.size();) {
      OVERLAPPED where = at(offset + done);
      DWORD got = 0;
      if (!::ReadFile(handleOf(file_.get()), out.data() + done, piece(out.size() - done), &got, &where) || got == 0)
        return false;
      done += got;
    }
    return true;
  }

  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset > size_ || bytes.size() > size_ - offset) return false;
    for (std::size_t done = 0; done < bytes.size();) {
      OVERLAPPED where = at(offset + done);
      DWORD put = 0;
      if (!::WriteFile(handleOf(file_.get()), bytes.data() + done, piece(bytes.size() - done), &put, &where) ||
          put == 0)
        return false;
      done += put;
    }
    return true;
  }

  bool flush() override { return ::FlushFileBuffers(handleOf(file_.get())) != 0; }

 private:
  HostHandle file_;
  std::uint64_t size_;
};

}  // namespace

WritableOpened openWritableImage(const std::filesystem::path& path) {
  WritableOpened result;
  // Others may read the image while it is written, but neither write it
  // nor have it open for writing: then this open fails with a sharing
  // violation.
  const std::wstring name = win32::longPath(path);
  HANDLE opened = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    result.error = win32::errnoOf(error);
    // A folder refuses the access too, and is no image.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
      result.status = WritableStatus::locked;
    else if ((error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) && !folder)
      result.status = WritableStatus::readOnly;
    return result;
  }
  HostHandle file(reinterpret_cast<NativeHandle>(opened));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(opened, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      ::GetFileType(opened) != FILE_TYPE_DISK) {
    result.error = EINVAL;
    return result;
  }
  // A read-only file is read-only here too, whoever may write it anyway.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    result.error = EACCES;
    result.status = WritableStatus::readOnly;
    return result;
  }
  result.status = WritableStatus::opened;
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  result.image = std::make_unique<OpenWritableImage>(std::move(file), size);
  return result;
}

}  // namespace qv::host
