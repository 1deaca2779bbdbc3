// An image whose reads fail past a point, as a host file that went away or
// a disk that stopped answering, for the readers' damage tables.
#pragma once

#include <cstdint>
#include <span>

#include "disks/fat/fat_source.h"

namespace qv::test {

class FailingSource final : public fat::ByteSource {
 public:
  FailingSource(std::span<const std::uint8_t> bytes, std::uint64_t failFrom) : inner_(bytes), failFrom_(failFrom) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return offset + out.size() <= failFrom_ && inner_.readAt(offset, out);
  }

 private:
  fat::MemorySource inner_;
  std::uint64_t failFrom_;
};

}  // namespace qv::test
