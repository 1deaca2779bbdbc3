// Temporary folders, small files and ZIP fixtures for the tools' tests.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv::test {

namespace fs = std::filesystem;

// A fresh folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> serial{0};
    path_ = fs::temp_directory_path() / ("qv-tools-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void writeText(const fs::path& p, const std::string& text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  ::chmod(p.c_str(), executable ? 0755 : 0644);
}

inline std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& p, const std::vector<char>& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool isExecutable(const fs::path& p) {
  return (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Names in a folder, sorted, hidden ones included.
inline std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One raw entry for hand-made hostile archives.
struct RawEntry {
  std::string name;
  std::string contents;
  unsigned type = AE_IFREG;
  std::string linkTarget;  // for AE_IFLNK
  bool stored = false;     // no compression
};

inline RawEntry rawFile(std::string name, std::string contents, bool stored = false) {
  return {std::move(name), std::move(contents), AE_IFREG, "", stored};
}
inline RawEntry rawLink(std::string name, std::string target) {
  return {std::move(name), "", AE_IFLNK, std::move(target), false};
}
inline RawEntry rawDir(std::string name) { return {std::move(name), "", AE_IFDIR, "", false}; }

// A ZIP written by libarchive with exactly the entries given, names and link
// targets untouched.
inline std::vector<char> rawZip(const std::vector<RawEntry>& entries) {
  std::vector<char> out;
  archive* w = archive_write_new();
  archive_write_set_format_zip(w);
  archive_write_set_bytes_in_last_block(w, 1);
  archive_write_open(
      w, &out, nullptr,
      [](archive*, void* o, const void* d, size_t n) -> la_ssize_t {
        auto* v = static_cast<std::vector<char>*>(o);
        v->insert(v->end(), static_cast<const char*>(d), static_cast<const char*>(d) + n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const RawEntry& r : entries) {
    if (r.stored) {
      archive_write_zip_set_compression_store(w);
    } else {
      archive_write_zip_set_compression_deflate(w);
    }
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, r.name.c_str());
    archive_entry_set_filetype(e, r.type);
    archive_entry_set_perm(e, 0644);
    if (r.type == AE_IFLNK) {
      archive_entry_set_symlink(e, r.linkTarget.c_str());
    } else {
      archive_entry_set_size(e, static_cast<la_int64_t>(r.contents.size()));
    }
    archive_write_header(w, e);
    if (!r.contents.empty()) {
      archive_write_data(w, r.contents.data(), r.contents.size());
    }
    archive_entry_free(e);
  }
  archive_write_close(w);
  archive_write_free(w);
  return out;
}

// Where the data of the entry `name` starts in a ZIP (found through its
// local header, the first occurrence of the name).
inline std::size_t entryDataOffset(const std::vector<char>& zip, const std::string& name) {
  std::string bytes(zip.begin(), zip.end());
  std::size_t header = bytes.find(name) - 30;
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  return header + 30 + u16(header + 26) + u16(header + 28);
}

// Runs a program with a working directory and stdin from /dev/null; returns
// its exit status and leaves what it printed in `output`.
inline int runProgram(const std::vector<std::string>& argv, const fs::path& workingDir, std::string* output) {
  std::string cmd = "cd '" + workingDir.string() + "' &&";
  for (const auto& a : argv) cmd += " '" + a + "'";
  cmd += " </dev/null 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = ::pclose(p);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qv::test
