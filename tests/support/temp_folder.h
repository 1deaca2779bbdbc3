// A fresh folder of its own below the system's temporary folder, on any
// platform.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qv::test {

inline std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
    const std::filesystem::path folder = base / (prefix + "-" + suffix);
    std::error_code ec;
    if (std::filesystem::create_directory(folder, ec)) return folder;
    if (ec) throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " + ec.message());
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

}  // namespace qv::test
