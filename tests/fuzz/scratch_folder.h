// A folder of the fuzz run's own below the temporary folder, made once and
// removed when the run ends, with a small tree the inputs can name: folders
// dist/ and hd/ (with SUB/), a file notes.txt, a diskette image disk.img
// (of zeros: no volume on it), a link to hd/ and one that leads nowhere.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace qv::fuzz {

inline std::filesystem::path& scratchRoot() {
  static std::filesystem::path root;
  return root;
}

// Makes the folder; call it from LLVMFuzzerInitialize.
inline bool makeScratch(const char* what) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / (std::string("qv-") + what + "-fuzz-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return false;
  scratchRoot() = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratchRoot(), ec);
  });
  return true;
}

// The small tree, below `at`.
inline void makeTree(const std::filesystem::path& at) {
  namespace fs = std::filesystem;
  fs::create_directories(at / "dist");
  fs::create_directories(at / "hd" / "SUB");
  std::ofstream(at / "notes.txt") << "notes\n";
  std::ofstream(at / "disk.img", std::ios::binary) << std::string(512, '\0');
  std::error_code ec;
  fs::create_directory_symlink(at / "hd", at / "link-to-hd", ec);
  fs::create_symlink(at / "nowhere", at / "dangling", ec);
}

}  // namespace qv::fuzz
