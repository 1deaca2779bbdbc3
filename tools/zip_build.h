// Writing a ZIP as it goes: each entry's data is read, deflated and written
// in blocks, so memory does not grow with the files. Offsets count from the
// start of the output, which may begin with the stub: the ZIP appended to a
// program needs no correction afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_handle.h"

namespace qv::tools {

// A write that failed, with the system's reason in what().
class ZipWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the bytes go.
class ZipOutput {
 public:
  virtual ~ZipOutput() = default;
  void write(const void* data, std::size_t length);
  // Writes over bytes written before (the sizes in a local header).
  virtual void rewrite(std::uint64_t offset, const void* data, std::size_t length) = 0;
  std::uint64_t position() const { return position_; }

 protected:
  virtual void append(const void* data, std::size_t length) = 0;

 private:
  std::uint64_t position_ = 0;
};

// Into an open file, written from its start; `name` is for errors.
class FileOutput : public ZipOutput {
 public:
  FileOutput(NativeHandle file, std::string name) : file_(file), name_(std::move(name)) {}
  void rewrite(std::uint64_t offset, const void* data, std::size_t length) override;

 protected:
  void append(const void* data, std::size_t length) override;

 private:
  NativeHandle file_;
  std::string name_;
};

// Counted only: how large the file would be.
class CountingOutput : public ZipOutput {
 public:
  void rewrite(std::uint64_t, const void*, std::size_t) override {}

 protected:
  void append(const void*, std::size_t) override {}
};

// Into memory, for small archives.
class MemoryOutput : public ZipOutput {
 public:
  void rewrite(std::uint64_t offset, const void* data, std::size_t length) override;
  std::vector<char> bytes;

 protected:
  void append(const void* data, std::size_t length) override;
};

// Fills `buffer` with up to `capacity` bytes of an entry's data; 0 at the
// end. Throws on a read error.
using ZipSource = std::function<std::size_t(char* buffer, std::size_t capacity)>;

struct ZipEntrySpec {
  std::string name;     // as stored: "QV.BAT", "SUB/" for a folder
  unsigned mode = 0;    // st_mode, type and permission bits
  bool deflate = true;  // else stored
};

// 1 March 1994, 12:00 UTC: the time every entry carries, so that equal
// input gives equal bytes.
constexpr std::int64_t kEntryTime = 762523200;

class ZipWriter {
 public:
  explicit ZipWriter(ZipOutput& out) : out_(out) {}

  // Adds an entry: a folder or a link's target or a file's data from
  // `source` (none for a folder).
  void add(const ZipEntrySpec& spec, const ZipSource& source = {});
  // The directory and the end record. Refuses what needs ZIP64.
  void finish();

 private:
  struct Recorded {
    std::string name;
    unsigned mode;
    unsigned method;
    std::uint32_t crc;
    std::uint64_t compressedSize;
    std::uint64_t size;
    std::uint64_t offset;
  };
  void copy(const ZipSource& source, Recorded& r);
  void deflate(const ZipSource& source, Recorded& r);

  ZipOutput& out_;
  std::vector<Recorded> entries_;
};

// A source reading the open file to its end; `name` is for errors.
ZipSource fileSource(NativeHandle file, const std::string& name);
// A source of the given bytes.
ZipSource bytesSource(const std::string& bytes);

}  // namespace qv::tools
