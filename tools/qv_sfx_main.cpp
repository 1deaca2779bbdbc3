// qv-sfx: the stub of a self-extracting archive. Run with no arguments, it
// expands the ZIP appended to its own file into the working directory.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string_view>

#include "tools/zip_extract.h"

namespace {

constexpr std::string_view kUsage = "Usage: NAME   (run with no arguments: expands its files here)\n";

std::string ownName() {
  std::error_code ec;
  auto target = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("archive") : target.filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string_view arg = argv[1];
    if (arg == "--help" && argc == 2) {
      std::cout << "qv-sfx - self-extracting archive\n"
                << "Run with no arguments, expands the files packed into this "
                   "program into the\ncurrent directory, replacing files of "
                   "the same name.\n";
      return 0;
    }
    if (arg == "--version" && argc == 2) {
      std::cout << "qv-sfx " << QV_VERSION << "\n";
      return 0;
    }
    std::cerr << kUsage;
    return 2;
  }
  std::string name = ownName();
  std::cout << "  " << name << " - self-extracting archive" << std::endl;
  // /proc/self/exe is this very file, seekable, wherever it was started from.
  auto result = qv::tools::extractZip("/proc/self/exe", ".", std::cout);
  if (!result.ok) {
    std::cout << std::flush;
    std::cerr << "  ERROR: " << result.error << "\n"
              << "  " << name << " is damaged: expansion stopped after " << result.filesWritten << " file(s)."
              << std::endl;
    return 1;
  }
  std::cout << "  " << result.filesWritten << " file(s) expanded." << std::endl;
  return 0;
}
