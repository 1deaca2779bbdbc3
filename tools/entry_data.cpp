#include "tools/entry_data.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstring>

#include "tools/lzma_decoder.h"
#include "tools/sfx_host.h"
#include "tools/zip_format.h"

namespace qv::tools {
namespace {

constexpr unsigned long kBlock = 256 * 1024;
unsigned char inBlock[kBlock];
unsigned char outBlock[kBlock];
// The most memory an LZMA entry may take: a dictionary of 1 GiB, the
// largest 7-Zip's LZMA offers, and the decoder's own state.
constexpr std::uint64_t kLzmaMemoryLimit = (1ull << 30) + (1ull << 20);

// Counts and checks what an entry expands to, and passes it on.
class Output {
 public:
  Output(const ZipEntry& e, DataSink sink, void* context, Failure& failure)
      : entry_(e), sink_(sink), context_(context), failure_(failure) {}

  bool put(const unsigned char* data, unsigned long length) {
    if (length == 0) return true;
    if (length > entry_.size - written_) return damaged("it holds more data than its directory says");
    written_ += length;
    crc_ = crc32_z(crc_, data, length);
    return sink_(context_, data, length, failure_);
  }
  bool complete() const { return written_ == entry_.size; }
  std::uint64_t expectedSize() const { return entry_.size; }

  bool finish() {
    if (!complete()) return damaged("its data is cut short");
    if (crc_ != entry_.crc) return damaged("CRC error, the data is not what was packed");
    return true;
  }

  bool damaged(const char* why) {
    char shown[512];
    fail(failure_, FailureKind::Damaged, "%s: damaged in the archive: %s",
         shownName(entry_.name, entry_.nameLength, shown, sizeof shown), why);
    return false;
  }

 private:
  const ZipEntry& entry_;
  DataSink sink_;
  void* context_;
  Failure& failure_;
  std::uint64_t written_ = 0;
  uLong crc_ = crc32_z(0, nullptr, 0);
};

// Reads the packed data block by block.
class Input {
 public:
  Input(HostFile file, std::uint64_t offset, std::uint64_t length) : file_(file), at_(offset), left_(length) {}
  // The next block; 0 at the end. False on a read error.
  bool next(unsigned long* got) {
    unsigned long n = left_ < kBlock ? static_cast<unsigned long>(left_) : kBlock;
    if (n > 0 && !readAt(file_, inBlock, n, at_)) return false;
    at_ += n;
    left_ -= n;
    *got = n;
    return true;
  }
  bool done() const { return left_ == 0; }

 private:
  HostFile file_;
  std::uint64_t at_;
  std::uint64_t left_;
};

bool readFailed(Output& out) {
  int error = lastError();
  return out.damaged(error ? reasonFor(error) : "cut short");
}

// The packed data ran out before the stream's end mark: whole where the
// data has its recorded size and CRC (the mark alone lay past the packed
// size, which other tools read past), else cut short.
bool endedWithItsSize(Output& out) {
  if (!out.complete()) return out.damaged("its data is cut short");
  return out.finish();
}

bool copyStored(Input& in, Output& out) {
  unsigned long n = 0;
  do {
    if (!in.next(&n)) return readFailed(out);
    if (!out.put(inBlock, n)) return false;
  } while (n > 0);
  return out.finish();
}

bool inflateDeflated(Input& in, Output& out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return out.damaged("out of memory");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    unsigned long n = 0;
    if (!in.next(&n)) return readFailed(out);
    if (n == 0) return endedWithItsSize(out);
    z.next_in = inBlock;
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = outBlock;
      z.avail_out = kBlock;
      r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return out.damaged("its deflated data is corrupt");
      if (!out.put(outBlock, kBlock - z.avail_out)) return false;
    } while (r != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  }
  return out.finish();
}

bool expandBzip2(Input& in, Output& out) {
  bz_stream b{};
  if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) return out.damaged("out of memory");
  struct End {
    bz_stream& b;
    ~End() { BZ2_bzDecompressEnd(&b); }
  } end{b};
  int r = BZ_OK;
  while (r != BZ_STREAM_END) {
    unsigned long n = 0;
    if (!in.next(&n)) return readFailed(out);
    if (n == 0) return endedWithItsSize(out);
    b.next_in = reinterpret_cast<char*>(inBlock);
    b.avail_in = static_cast<unsigned>(n);
    do {
      b.next_out = reinterpret_cast<char*>(outBlock);
      b.avail_out = kBlock;
      r = BZ2_bzDecompress(&b);
      if (r != BZ_OK && r != BZ_STREAM_END) return out.damaged("its bzip2 data is corrupt");
      if (!out.put(outBlock, kBlock - b.avail_out)) return false;
    } while (r != BZ_STREAM_END && (b.avail_in > 0 || b.avail_out == 0));
  }
  return out.finish();
}

// ZIP's LZMA data: a version (2 bytes), the length of the properties (2
// bytes, 5), the properties, then the raw stream, with or without an end
// mark.
bool expandLzma(Input& in, Output& out) {
  unsigned long n = 0;
  if (!in.next(&n)) return readFailed(out);
  if (n < 9 || zip::get16(inBlock + 2) != 5) return out.damaged("its LZMA header is corrupt");
  LzmaDecoder decoder;
  switch (decoder.open(inBlock + 4, out.expectedSize(), kLzmaMemoryLimit)) {
    case LzmaDecoder::Opened::Ok: break;
    case LzmaDecoder::Opened::BadProperties: return out.damaged("its LZMA header is corrupt");
    case LzmaDecoder::Opened::TooLarge: return out.damaged("its LZMA data needs a dictionary of more than 1 GiB");
    case LzmaDecoder::Opened::NoMemory: return out.damaged("out of memory");
  }
  const unsigned char* data = inBlock + 9;
  unsigned long length = n - 9;
  LzmaDecoder::Expanded r = LzmaDecoder::Expanded::Going;
  for (;;) {
    do {
      const unsigned char* expanded = nullptr;
      unsigned long expandedLength = 0;
      r = decoder.expand(&data, &length, kBlock, &expanded, &expandedLength);
      if (r == LzmaDecoder::Expanded::Corrupt) return out.damaged("its LZMA data is corrupt");
      if (!out.put(expanded, expandedLength)) return false;
    } while (r == LzmaDecoder::Expanded::Going);
    // A stream without an end mark ends with its recorded size.
    if (r == LzmaDecoder::Expanded::Ended || (in.done() && out.complete())) break;
    if (!in.next(&length)) return readFailed(out);
    if (length == 0) return out.damaged("its data is cut short");
    data = inBlock;
  }
  return out.finish();
}

}  // namespace

bool isSupportedMethod(unsigned method) {
  return method == zip::kStored || method == zip::kDeflated || method == zip::kBzip2 || method == zip::kLzma;
}

bool expandEntryData(HostFile file, std::uint64_t offset, const ZipEntry& e, DataSink sink, void* context,
                     Failure& failure) {
  Input in(file, offset, e.compressedSize);
  Output out(e, sink, context, failure);
  switch (e.method) {
    case zip::kStored: return copyStored(in, out);
    case zip::kDeflated: return inflateDeflated(in, out);
    case zip::kBzip2: return expandBzip2(in, out);
    case zip::kLzma: return expandLzma(in, out);
    default: return out.damaged("unsupported compression method");
  }
}

}  // namespace qv::tools
