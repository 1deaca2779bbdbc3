// A store that holds some writes back: they are read at once by whoever
// reads through it, but reach the store below only when released. The
// volume's writer puts directory entries here, so that one flush can order
// the data and chains of many changes before all their entries.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "disks/fat/fat_store.h"

namespace qv::fat {

class DeferredStore final : public ByteStore {
 public:
  explicit DeferredStore(ByteStore& inner) : inner_(inner) {}

  std::uint64_t size() const override { return inner_.size(); }
  // The store's bytes with the held writes over them.
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
  // Straight through; what it overlaps of a held write changes that write
  // too, so that the later bytes stay the ones read and released.
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  bool flush() override { return inner_.flush(); }

  // Holds `bytes` back until release(); over an earlier held write, the
  // later bytes win.
  void defer(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool holds() const { return !held_.empty(); }
  std::size_t heldBytes() const { return heldBytes_; }
  // Writes every held write to the store below, in order of place; false,
  // and the rest still held, when one failed.
  bool release();

 private:
  // The first held write that may reach [offset, ...).
  std::map<std::uint64_t, std::vector<std::uint8_t>>::iterator firstMeeting(std::uint64_t offset);

  // Held writes do not overlap: a new one is merged into those it meets.
  std::map<std::uint64_t, std::vector<std::uint8_t>> held_;
  std::size_t heldBytes_ = 0;
  ByteStore& inner_;
};

}  // namespace qv::fat
