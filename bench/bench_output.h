// The one form of every benchmark's output, as bench/lib.sh prints it for the
// scripts: a heading "# <what it measures>", then a line per figure,
// "<benchmark>.<figure>: <value> <unit>", and per ratio,
// "<benchmark>.<figure>: <a>/<b> = <x.xx>". Nothing else goes to stdout.
#pragma once

#include <cstdio>

class BenchOutput {
 public:
  BenchOutput(const char* benchmark, const char* heading) : benchmark_(benchmark) { std::printf("# %s\n", heading); }

  void figure(const char* name, double value, const char* unit, int decimals = 2) const {
    std::printf("%s.%s: %.*f %s\n", benchmark_, name, decimals, value, unit);
  }
  void ratio(const char* name, const char* a, const char* b, double x, double y) const {
    std::printf("%s.%s: %s/%s = %.2f\n", benchmark_, name, a, b, y != 0 ? x / y : 0.0);
  }

 private:
  const char* benchmark_;
};
