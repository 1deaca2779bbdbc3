#include "tools/lzma_decoder.h"

#include <LzmaDec.h>

#include <cstdlib>

namespace qv::tools {
namespace {

void* allocate(void*, size_t size) { return std::malloc(size); }
void release(void*, void* address) { std::free(address); }
ISzAlloc kAllocator = {allocate, release};

CLzmaDec* state(void* decoder) { return static_cast<CLzmaDec*>(decoder); }

}  // namespace

LzmaDecoder::~LzmaDecoder() {
  if (!decoder_) return;
  LzmaDec_Free(state(decoder_), &kAllocator);
  std::free(decoder_);
}

LzmaDecoder::Opened LzmaDecoder::open(const unsigned char* properties, std::uint64_t size, std::uint64_t memoryLimit) {
  Byte header[LZMA_PROPS_SIZE];
  for (unsigned i = 0; i < LZMA_PROPS_SIZE; ++i) header[i] = properties[i];
  // lc, lp and pb in one byte; lc + lp above 4 is a stream no LZMA tool
  // writes, refused as liblzma refuses it.
  const unsigned lc = header[0] % 9, lp = header[0] / 9 % 5;
  if (header[0] >= 9 * 5 * 5 || lc + lp > 4) return Opened::BadProperties;
  std::uint32_t dictionary = header[1] | header[2] << 8 | header[3] << 16 | static_cast<std::uint32_t>(header[4]) << 24;
  if (size < dictionary) {
    dictionary = static_cast<std::uint32_t>(size < 4096 ? 4096 : size);
    for (unsigned i = 0; i < 4; ++i) header[1 + i] = static_cast<Byte>(dictionary >> (8 * i));
  }
  // The dictionary and the probabilities of the literal coders and of the
  // rest, two bytes each.
  const std::uint64_t probabilities = (1846u + (768u << (lc + lp))) * sizeof(CLzmaProb);
  if (dictionary + probabilities > memoryLimit) return Opened::TooLarge;

  decoder_ = std::malloc(sizeof(CLzmaDec));
  if (!decoder_) return Opened::NoMemory;
  LzmaDec_Construct(state(decoder_));
  SRes r = LzmaDec_Allocate(state(decoder_), header, LZMA_PROPS_SIZE, &kAllocator);
  if (r == SZ_ERROR_MEM) return Opened::NoMemory;
  if (r != SZ_OK) return Opened::BadProperties;
  LzmaDec_Init(state(decoder_));
  return Opened::Ok;
}

LzmaDecoder::Expanded LzmaDecoder::expand(const unsigned char** in, unsigned long* inLength, unsigned long room,
                                          const unsigned char** out, unsigned long* outLength) {
  // Straight into the dictionary, which starts over at its end; what is
  // new in it is passed on from there.
  CLzmaDec* d = state(decoder_);
  if (d->dicPos == d->dicBufSize) d->dicPos = 0;
  const SizeT start = d->dicPos;
  const SizeT limit = d->dicBufSize - start < room ? d->dicBufSize : start + room;
  SizeT used = *inLength;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  SRes r = LzmaDec_DecodeToDic(d, limit, *in, &used, LZMA_FINISH_ANY, &status);
  *in += used;
  *inLength -= static_cast<unsigned long>(used);
  *out = d->dic + start;
  *outLength = static_cast<unsigned long>(d->dicPos - start);
  if (r != SZ_OK) return Expanded::Corrupt;
  if (status == LZMA_STATUS_FINISHED_WITH_MARK) return Expanded::Ended;
  if (status == LZMA_STATUS_NEEDS_MORE_INPUT) return Expanded::NeedsInput;
  return Expanded::Going;
}

}  // namespace qv::tools
