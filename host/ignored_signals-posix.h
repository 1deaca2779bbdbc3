// Ignores some signals for as long as it lives, then puts their earlier
// handling back.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace qv {

class IgnoredSignals {
 public:
  explicit IgnoredSignals(std::initializer_list<int> signals) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : signals) {
      struct sigaction before {};
      if (::sigaction(sig, &ignore, &before) == 0) saved_.emplace_back(sig, before);
    }
  }
  ~IgnoredSignals() {
    for (const auto& [sig, before] : saved_) ::sigaction(sig, &before, nullptr);
  }
  IgnoredSignals(const IgnoredSignals&) = delete;
  IgnoredSignals& operator=(const IgnoredSignals&) = delete;

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
};

}  // namespace qv
