#include "disks/fat/fat_deferred_store.h"

#include <algorithm>

namespace qv::fat {

namespace {

// Copies the part of the held write at `at` that lies in [offset, offset + n)
// into `to` (which stands for those bytes), or the other way round.
template <typename From, typename To>
void overlap(std::uint64_t fromAt, From& from, std::uint64_t toAt, To& to) {
  const std::uint64_t begin = std::max(fromAt, toAt);
  const std::uint64_t end = std::min(fromAt + from.size(), toAt + to.size());
  if (begin >= end) return;
  std::copy(from.begin() + static_cast<std::ptrdiff_t>(begin - fromAt),
            from.begin() + static_cast<std::ptrdiff_t>(end - fromAt),
            to.begin() + static_cast<std::ptrdiff_t>(begin - toAt));
}

}  // namespace

bool DeferredStore::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!inner_.readAt(offset, out)) return false;
  for (auto it = firstMeeting(offset); it != held_.end() && it->first < offset + out.size(); ++it)
    overlap(it->first, it->second, offset, out);
  return true;
}

bool DeferredStore::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  for (auto it = firstMeeting(offset); it != held_.end() && it->first < offset + bytes.size(); ++it)
    overlap(offset, bytes, it->first, it->second);
  return inner_.writeAt(offset, bytes);
}

std::map<std::uint64_t, std::vector<std::uint8_t>>::iterator DeferredStore::firstMeeting(std::uint64_t offset) {
  // Held writes do not overlap: only the one before the first that starts
  // past `offset` can reach into it.
  auto it = held_.upper_bound(offset);
  if (it != held_.begin() && std::prev(it)->first + std::prev(it)->second.size() > offset) --it;
  return it;
}

void DeferredStore::defer(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // Merged with every held write it touches into one.
  std::uint64_t begin = offset;
  std::uint64_t end = offset + bytes.size();
  auto first = held_.upper_bound(offset);
  if (first != held_.begin() && std::prev(first)->first + std::prev(first)->second.size() >= offset) --first;
  auto last = first;
  while (last != held_.end() && last->first <= end) {
    begin = std::min(begin, last->first);
    end = std::max(end, last->first + last->second.size());
    ++last;
  }
  std::vector<std::uint8_t> merged(end - begin, 0);
  for (auto it = first; it != last; ++it) {
    overlap(it->first, it->second, begin, merged);
    heldBytes_ -= it->second.size();
  }
  overlap(offset, bytes, begin, merged);
  held_.erase(first, last);
  heldBytes_ += merged.size();
  held_.emplace(begin, std::move(merged));
}

bool DeferredStore::release() {
  while (!held_.empty()) {
    auto it = held_.begin();
    if (!inner_.writeAt(it->first, it->second)) return false;
    heldBytes_ -= it->second.size();
    held_.erase(it);
  }
  return true;
}

}  // namespace qv::fat
