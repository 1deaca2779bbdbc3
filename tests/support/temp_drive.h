// Real temporary folders that stand in for DOS drives in the services tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "tests/support/links.h"
#include "tests/support/temp_folder.h"

namespace qv::test {

// A fresh folder below the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder() : path_(makeTemporaryFolder("qv-dos")) {}
  ~TempFolder() { removeTree(path_); }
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
