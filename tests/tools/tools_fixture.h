// Temporary folders, small files and ZIP fixtures for the tools' tests.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zip_build.h"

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

// One raw entry for hand-made archives, hostile ones too: the writer takes
// names, modes and link targets as they are.
struct RawEntry {
  std::string name;
  std::string contents;  // a link's target for a link
  unsigned mode = S_IFREG | 0644;
  bool stored = false;  // no compression
};

inline RawEntry rawFile(std::string name, std::string contents, bool stored = false) {
  return {std::move(name), std::move(contents), S_IFREG | 0644, stored};
}
inline RawEntry rawLink(std::string name, std::string target) {
  return {std::move(name), std::move(target), S_IFLNK | 0777, false};
}
inline RawEntry rawDir(std::string name, unsigned mode = 0755) { return {std::move(name), "", S_IFDIR | mode, false}; }

// A ZIP with exactly the entries given, its offsets counted from the start
// of `prefix`, which comes first in the bytes.
inline std::vector<char> rawZip(const std::vector<RawEntry>& entries, const std::string& prefix = "") {
  tools::MemoryOutput out;
  out.write(prefix.data(), prefix.size());
  tools::ZipWriter zip(out);
  for (const RawEntry& r : entries) {
    tools::ZipSource source;
    if (!S_ISDIR(r.mode)) source = tools::bytesSource(r.contents);
    zip.add({r.name, r.mode, !r.stored}, source);
  }
  zip.finish();
  return out.bytes;
}

// The offset of the central directory header of `name` in a ZIP.
inline std::size_t centralHeaderOf(const std::vector<char>& zip, const std::string& name) {
  std::string bytes(zip.begin(), zip.end());
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
    if (bytes.compare(at + 46, name.size(), name) == 0) return at;
  }
  ADD_FAILURE() << "no central header for " << name;
  return 0;
}

inline void put16At(std::vector<char>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
inline void put32At(std::vector<char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The offset of the local header of `name` in a ZIP (the first occurrence
// of the name).
inline std::size_t localHeaderOf(const std::vector<char>& zip, const std::string& name) {
  std::string bytes(zip.begin(), zip.end());
  return bytes.find(name) - 30;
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

inline std::uint32_t get32At(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// A "ZIP bomb": one entry's data and local header, and a directory of
// `count` entries F000.DAT, F001.DAT, ... that all point at it.
inline std::vector<char> sharedHeaderZip(int count, std::size_t size) {
  std::vector<char> one = rawZip({rawFile("F000.DAT", std::string(size, '\0'))});
  std::size_t end = one.size() - 22;
  std::size_t central = get32At(one, end + 16);
  std::vector<char> record(one.begin() + static_cast<long>(central), one.begin() + static_cast<long>(end));
  std::vector<char> zip(one.begin(), one.begin() + static_cast<long>(central));
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.DAT", i);
    std::copy(name, name + 8, record.begin() + 46);
    zip.insert(zip.end(), record.begin(), record.end());
  }
  std::vector<char> tail(one.begin() + static_cast<long>(end), one.end());
  put16At(tail, 8, static_cast<unsigned>(count));
  put16At(tail, 10, static_cast<unsigned>(count));
  put32At(tail, 12, static_cast<std::uint32_t>(record.size() * static_cast<std::size_t>(count)));
  zip.insert(zip.end(), tail.begin(), tail.end());
  return zip;
}

// A file system of 512 KiB, mounted for the test where the system lets it.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& at, const char* size = "512k") : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("qv-test", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(at_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Runs a program with a working directory and stdin from /dev/null; returns
// its exit status and leaves what it printed in `output`. `prefix` goes
// before the program, e.g. a limit or another user.
inline int runProgram(const std::vector<std::string>& argv, const fs::path& workingDir, std::string* output,
                      const std::string& prefix = "") {
  std::string cmd = "cd '" + workingDir.string() + "' && " + prefix;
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

// The command that runs a Windows program: QV_WINE, else wine.
inline std::string wineCommand() {
  const char* wine = std::getenv("QV_WINE");
  return wine && *wine ? wine : "wine";
}
// The Windows stub of the cross build that QV_WINDOWS_BUILD names (the
// windows build's test tools.windows_stub sets it) with `zip` appended;
// empty where it names none or there is no wine to run it (QV_WINE, else
// wine). A stub left in some folder from an earlier build is never taken.
inline fs::path windowsSelfExtractor(const std::vector<char>& zip, const fs::path& exe) {
  const char* build = std::getenv("QV_WINDOWS_BUILD");
  if (!build || !*build) return {};
  fs::path stub = fs::path(build) / "qv-sfx.exe";
  std::error_code ec;
  if (!fs::is_regular_file(stub, ec)) return {};
  if (std::system(("command -v '" + wineCommand() + "' >/dev/null 2>&1").c_str()) != 0) return {};
  std::ifstream in(stub, std::ios::binary);
  std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  whole.insert(whole.end(), zip.begin(), zip.end());
  writeBytes(exe, whole);
  return exe;
}

// Runs a Windows program under wine like runProgram; its line ends are
// given as "\n".
inline int runUnderWine(const std::vector<std::string>& argv, const fs::path& workingDir, std::string* output) {
  std::vector<std::string> command{wineCommand()};
  command.insert(command.end(), argv.begin(), argv.end());
  std::string text;
  int status = runProgram(command, workingDir, &text, "WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='");
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (output) *output = text;
  return status;
}

}  // namespace qv::test
