// What the fuzz targets check beyond the sanitizers: a broken promise of the
// code under test ends the run with a message, as a crash would, so that
// libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                             \
  do {                                                         \
    if (!(condition)) {                                        \
      std::fprintf(stderr, "fuzz check failed: " __VA_ARGS__); \
      std::fprintf(stderr, "\n");                              \
      std::abort();                                            \
    }                                                          \
  } while (0)
