// The calls a test's disk services received, one line each in the order they
// came: "run <line>", "list <pattern>", "delete <pattern>", "md <name>",
// "cd <name>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

struct ServiceCallLog {
  std::vector<std::string> calls;

  void note(std::string_view what, std::string_view argument) {
    calls.push_back(std::string(what) + std::string(argument));
  }
  // The calls whose line starts with `prefix`, the prefix dropped.
  std::vector<std::string> callsOf(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.starts_with(prefix)) out.push_back(c.substr(prefix.size()));
    return out;
  }
};

}  // namespace qv::test
