#include "tools/zip_build.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "tools/builder_host.h"
#include "tools/sfx_host.h"
#include "tools/zip_format.h"

namespace qv::tools {
namespace {

using namespace zip;

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::uint64_t kPlainLimit = 0xfffffffeu;

// 1 March 1994, 12:00, as DOS writes it.
constexpr std::uint16_t kDosDate = (1994 - 1980) << 9 | 3 << 5 | 1;
constexpr std::uint16_t kDosTime = 12 << 11;

std::string systemError(const std::string& what) { return what + ": " + lastReason(); }

bool isFolder(unsigned mode) { return (mode & kUnixTypeMask) == kUnixDirectory; }

void checkPlain(std::uint64_t value, const std::string& name) {
  if (value > kPlainLimit) throw ZipWriteError(name + ": too large for a plain ZIP (4 GiB at most)");
}

}  // namespace

void ZipOutput::write(const void* data, std::size_t length) {
  append(data, length);
  position_ += length;
}

void FileOutput::append(const void* data, std::size_t length) {
  if (!writeAll(file_, static_cast<const unsigned char*>(data), static_cast<unsigned long>(length))) {
    throw ZipWriteError(systemError("cannot write " + name_));
  }
}

void FileOutput::rewrite(std::uint64_t offset, const void* data, std::size_t length) {
  if (!writeAt(file_, offset, data, length)) {
    throw ZipWriteError(systemError("cannot write " + name_));
  }
}

void MemoryOutput::append(const void* data, std::size_t length) {
  bytes.insert(bytes.end(), static_cast<const char*>(data), static_cast<const char*>(data) + length);
}

void MemoryOutput::rewrite(std::uint64_t offset, const void* data, std::size_t length) {
  std::memcpy(bytes.data() + offset, data, length);
}

void ZipWriter::add(const ZipEntrySpec& spec, const ZipSource& source) {
  if (entries_.size() >= 0xffff) throw ZipWriteError(spec.name + ": more entries than a plain ZIP holds");
  checkPlain(out_.position(), spec.name);
  Recorded r{spec.name, spec.mode,      isFolder(spec.mode) || !spec.deflate ? kStored : kDeflated, 0, 0,
             0,         out_.position()};
  unsigned char h[kLocalHeaderSize + 9] = {};
  put32(h, kLocalHeader);
  put16(h + 4, 20);
  put16(h + 8, static_cast<std::uint16_t>(r.method));
  put16(h + 10, kDosTime);
  put16(h + 12, kDosDate);
  put16(h + kLocalNameLength, static_cast<std::uint16_t>(spec.name.size()));
  put16(h + kLocalExtraLength, 9);
  // The extended time stamp: the time in UTC, whatever the zone.
  unsigned char* ut = h + kLocalHeaderSize;
  put16(ut, kExtraTimestamp);
  put16(ut + 2, 5);
  ut[4] = 1;
  put32(ut + 5, static_cast<std::uint32_t>(kEntryTime));
  out_.write(h, kLocalHeaderSize);
  out_.write(spec.name.data(), spec.name.size());
  out_.write(ut, 9);
  std::uint64_t dataStart = out_.position();
  if (source) {
    if (r.method == kDeflated) {
      deflate(source, r);
    } else {
      copy(source, r);
    }
  }
  r.compressedSize = out_.position() - dataStart;
  checkPlain(r.size, spec.name);
  checkPlain(r.compressedSize, spec.name);
  unsigned char sizes[12];
  put32(sizes, r.crc);
  put32(sizes + 4, static_cast<std::uint32_t>(r.compressedSize));
  put32(sizes + 8, static_cast<std::uint32_t>(r.size));
  out_.rewrite(r.offset + 14, sizes, sizeof sizes);
  entries_.push_back(std::move(r));
}

void ZipWriter::copy(const ZipSource& source, Recorded& r) {
  std::unique_ptr<char[]> block(new char[kBlock]);
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t n; (n = source(block.get(), kBlock)) > 0;) {
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(block.get()), n);
    r.size += n;
    out_.write(block.get(), n);
  }
  r.crc = static_cast<std::uint32_t>(crc);
}

void ZipWriter::deflate(const ZipSource& source, Recorded& r) {
  std::unique_ptr<char[]> in(new char[kBlock]);
  std::unique_ptr<unsigned char[]> out(new unsigned char[kBlock]);
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw ZipWriteError(r.name + ": " + std::strerror(ENOMEM));
  }
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
  uLong crc = crc32(0, nullptr, 0);
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    std::size_t n = source(in.get(), kBlock);
    if (n == 0) flush = Z_FINISH;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(in.get()), n);
    r.size += n;
    z.next_in = reinterpret_cast<Bytef*>(in.get());
    z.avail_in = static_cast<uInt>(n);
    int result = Z_OK;
    do {
      z.next_out = out.get();
      z.avail_out = kBlock;
      result = ::deflate(&z, flush);
      out_.write(out.get(), kBlock - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  r.crc = static_cast<std::uint32_t>(crc);
}

void ZipWriter::finish() {
  std::uint64_t dirStart = out_.position();
  for (const Recorded& r : entries_) {
    unsigned char h[kCentralHeaderSize] = {};
    put32(h, kCentralHeader);
    put16(h + kCentralMadeBy, kMadeByUnix << 8 | 30);
    put16(h + 6, 20);
    put16(h + kCentralMethod, static_cast<std::uint16_t>(r.method));
    put16(h + kCentralTime, kDosTime);
    put16(h + kCentralDate, kDosDate);
    put32(h + kCentralCrc, r.crc);
    put32(h + kCentralCompressedSize, static_cast<std::uint32_t>(r.compressedSize));
    put32(h + kCentralSize, static_cast<std::uint32_t>(r.size));
    put16(h + kCentralNameLength, static_cast<std::uint16_t>(r.name.size()));
    put16(h + kCentralExtraLength, 9);
    // The Unix mode above, DOS's folder attribute below.
    put32(h + kCentralExternalAttributes, r.mode << 16 | (isFolder(r.mode) ? 0x10 : 0));
    put32(h + kCentralLocalOffset, static_cast<std::uint32_t>(r.offset));
    unsigned char ut[9];
    put16(ut, kExtraTimestamp);
    put16(ut + 2, 5);
    ut[4] = 1;
    put32(ut + 5, static_cast<std::uint32_t>(kEntryTime));
    out_.write(h, sizeof h);
    out_.write(r.name.data(), r.name.size());
    out_.write(ut, sizeof ut);
  }
  std::uint64_t dirSize = out_.position() - dirStart;
  checkPlain(dirStart + dirSize, "the archive");
  unsigned char end[kEndRecordSize] = {};
  put32(end, kEndRecord);
  put16(end + 8, static_cast<std::uint16_t>(entries_.size()));
  put16(end + kEndEntries, static_cast<std::uint16_t>(entries_.size()));
  put32(end + kEndDirectorySize, static_cast<std::uint32_t>(dirSize));
  put32(end + kEndDirectoryOffset, static_cast<std::uint32_t>(dirStart));
  out_.write(end, sizeof end);
}

ZipSource fileSource(NativeHandle file, const std::string& name) {
  return [file, name](char* buffer, std::size_t capacity) -> std::size_t {
    long long n = readSome(file, buffer, capacity);
    if (n < 0) throw ZipWriteError(systemError("cannot read " + name));
    return static_cast<std::size_t>(n);
  };
}

ZipSource bytesSource(const std::string& bytes) {
  auto at = std::make_shared<std::size_t>(0);
  return [bytes, at](char* buffer, std::size_t capacity) -> std::size_t {
    std::size_t n = std::min(capacity, bytes.size() - *at);
    std::memcpy(buffer, bytes.data() + *at, n);
    *at += n;
    return n;
  };
}

}  // namespace qv::tools
