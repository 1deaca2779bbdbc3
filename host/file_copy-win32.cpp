#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/file_copy.h"
#include "host/host_files-win32.h"

namespace qv {

namespace {

using win32::handleOf;

constexpr std::size_t kChunk = 1024 * 1024;

CopyOutcome outcomeOfWriteError(int error) {
  return error == ENOSPC ? CopyOutcome::DiskFull : CopyOutcome::DestinationUnwritable;
}

// A fresh temporary in `folder`, made new (never an entry that is there,
// link or not) and opened so that it can be renamed or deleted through its
// handle; its name goes to `name`.
HostHandle makeTemporary(NativeHandle folder, std::string& name, int& error) {
  static unsigned counter = 0;
  const unsigned long seed = static_cast<unsigned long>(::GetCurrentProcessId()) * 2654435761UL ^
                             static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08lx", (seed + ++counter * 0x9E3779B9UL) & 0xFFFFFFFFUL);
    name = std::string(kCopyTemporaryPrefix) + suffix;
    HostHandle file = win32::openEntry(folder, name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, error, win32::EntryShape::File);
    if (file.valid() || error != EEXIST) return file;
  }
  return {};
}

bool deleteByHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

FileWriter::FileWriter(NativeHandle folder, std::string name) : folder_(folder), name_(std::move(name)) {
  int error = 0;
  file_ = makeTemporary(folder_, temporary_, error);
  // A new file has no read-only attribute: DOS's COPY never carries it.
  if (!file_.valid()) fail(outcomeOfWriteError(error), error);
}

void FileWriter::discard() {
  if (temporary_.empty()) return;
  if (file_.valid()) deleteByHandle(handleOf(file_.get()));
  file_.reset();
  temporary_.clear();
}

bool FileWriter::write(std::string_view bytes) {
  if (status_.outcome != CopyOutcome::Copied || !file_.valid()) return false;
  while (!bytes.empty()) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handleOf(file_.get()), bytes.data(), part, &written, nullptr)) {
      const int error = win32::errnoOf(::GetLastError());
      return fail(outcomeOfWriteError(error), error);
    }
    bytes.remove_prefix(written);
  }
  return true;
}

CopyResult FileWriter::finish() {
  if (status_.outcome == CopyOutcome::Copied && !file_.valid()) fail(CopyOutcome::DestinationUnwritable, EBADF);
  if (status_.outcome != CopyOutcome::Copied) return status_;
  // Renamed through its own handle, over the destination, into the folder
  // that holds it.
  int error = 0;
  if (!win32::renameInto(handleOf(file_.get()), folder_, name_, error)) {
    fail(CopyOutcome::DestinationUnwritable, error);
    return status_;
  }
  temporary_.clear();
  if (!file_.close()) status_ = {CopyOutcome::DestinationUnwritable, win32::errnoOf(::GetLastError())};
  return status_;
}

FileReader::FileReader(NativeHandle folder, const std::string& name)
    : file_(win32::openEntry(folder, name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, error_,
                             win32::EntryShape::File)) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file_.valid()) return;
  if (!::GetFileInformationByHandle(handleOf(file_.get()), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
    error_ = EISDIR;
    file_.reset();
  }
}

long FileReader::read(std::span<std::uint8_t> out) {
  const DWORD ask = out.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(out.size());
  DWORD got = 0;
  if (!::ReadFile(handleOf(file_.get()), out.data(), ask, &got, nullptr)) {
    error_ = win32::errnoOf(::GetLastError());
    return -1;
  }
  return static_cast<long>(got);
}

CopyResult copyHostFile(NativeHandle sourceFolder, const std::string& sourceName, NativeHandle destinationFolder,
                        const std::string& destinationName) {
  int error = 0;
  HostHandle in = win32::openEntry(sourceFolder, sourceName, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                   error, win32::EntryShape::File);
  if (!in.valid()) return {CopyOutcome::SourceUnreadable, error};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handleOf(in.get()), &info))
    return {CopyOutcome::SourceUnreadable, win32::errnoOf(::GetLastError())};
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    return {CopyOutcome::SourceUnreadable, EISDIR};

  FileWriter out(destinationFolder, destinationName);
  if (out.status().outcome != CopyOutcome::Copied) return out.status();
  std::vector<char> buffer(kChunk);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handleOf(in.get()), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      out.fail(CopyOutcome::SourceUnreadable, win32::errnoOf(::GetLastError()));
      break;
    }
    if (got == 0 || !out.write(std::string_view(buffer.data(), got))) break;
  }
  return out.finish();
}

}  // namespace qv
