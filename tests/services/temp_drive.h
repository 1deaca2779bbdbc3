// Real temporary folders that stand in for DOS drives in the services tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace qv::test {

// A fresh folder below the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-dos-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  // Creates a file (and its parent folders) holding `content`.
  std::filesystem::path file(const std::string& rel, const std::string& content = "x") const {
    const auto p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::filesystem::path folder(const std::string& rel) const {
    const auto p = path_ / rel;
    std::filesystem::create_directories(p);
    return p;
  }

  // Every path below the folder (symbolic links not followed), relative:
  // compared before and after to show that nothing changed.
  std::set<std::string> snapshot() const {
    std::set<std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_))
      all.insert(e.path().lexically_relative(path_).string());
    return all;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::test
