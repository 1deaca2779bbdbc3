// The raw LZMA stream of a ZIP entry, expanded by the LZMA SDK's decoder
// (the one its authors ship for programs to compile in: small, and as fast
// as liblzma's). Its types stay in lzma_decoder.cpp, which alone includes
// its headers.
#pragma once

#include <cstdint>

namespace qv::tools {

class LzmaDecoder {
 public:
  LzmaDecoder() = default;
  ~LzmaDecoder();
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  enum class Opened { Ok, BadProperties, TooLarge, NoMemory };
  // Takes the stream's 5 bytes of properties. The dictionary they ask for
  // is cut down to `size`, the entry's, since no match reaches back further
  // than that; the decoder takes at most `memoryLimit` bytes in all.
  Opened open(const unsigned char* properties, std::uint64_t size, std::uint64_t memoryLimit);

  enum class Expanded { Going, NeedsInput, Ended, Corrupt };
  // Expands from `*in` (moved past what was used, `*inLength` counted down)
  // at most `room` bytes, which `*out` and `*outLength` then point at.
  // Going: more may follow from the same input; NeedsInput: all of it is
  // used; Ended: the stream's end mark.
  Expanded expand(const unsigned char** in, unsigned long* inLength, unsigned long room, const unsigned char** out,
                  unsigned long* outLength);

 private:
  void* decoder_ = nullptr;
};

}  // namespace qv::tools
