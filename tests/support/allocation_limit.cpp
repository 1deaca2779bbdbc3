#include "tests/support/allocation_limit.h"

#include <cstdlib>
#include <new>

namespace {

// One limit at a time; the tests run on one thread. (The aligned forms of
// new and delete are left as they are: they pair with each other.)
bool active = false;
std::size_t limit = 0;
std::size_t largestAsked = 0;
int refusals = 0;

void* allocate(std::size_t size) {
  if (active) {
    if (size > largestAsked) largestAsked = size;
    if (size > limit) {
      ++refusals;
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qv::test {

AllocationLimit::AllocationLimit(std::size_t bytes) {
  limit = bytes;
  largestAsked = 0;
  refusals = 0;
  active = true;
}

AllocationLimit::~AllocationLimit() { active = false; }

std::size_t AllocationLimit::largest() const { return largestAsked; }
int AllocationLimit::refused() const { return refusals; }

}  // namespace qv::test
