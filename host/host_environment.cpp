// What is the same for the host environment on every platform.
#include <cstring>

#include "host/host_environment.h"

namespace qv::host {

namespace fs = std::filesystem;

const char* environmentValue(const char* const* environment, const std::string& name) {
  if (!environment) return nullptr;
  for (const char* const* entry = environment; *entry; ++entry)
    if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=')
      return *entry + name.size() + 1;
  return nullptr;
}

std::string homeRelative(const fs::path& path, const fs::path& home) {
  const fs::path relative = path.lexically_relative(home);
  if (home.empty() || relative.empty() || *relative.begin() == "..") return path.string();
  return relative == "." ? "~" : "~/" + relative.string();
}

}  // namespace qv::host
