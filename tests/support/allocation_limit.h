// A bound on single allocations for the tests of readers of outside input:
// while an AllocationLimit is in force, every operator new of more bytes
// than its limit throws std::bad_alloc (so a reader that sizes a buffer
// from a field of the disk fails its test at once, instead of taking
// gigabytes) and is counted. The test executable's operator new and delete
// are replaced for this (allocation_limit.cpp).
#pragma once

#include <cstddef>

namespace qv::test {

class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

  // The largest single allocation asked for while in force, refused or not.
  std::size_t largest() const;
  int refused() const;
};

}  // namespace qv::test
