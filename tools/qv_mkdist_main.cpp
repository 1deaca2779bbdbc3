// qv-mkdist: builds a distribution (read-me documents and self-extracting
// archives) from an application tree.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/distribution.h"

namespace fs = std::filesystem;
using qv::tools::DiskLayout;

namespace {

constexpr std::string_view kUsage =
    "Usage: qv-mkdist [--layout disks|single] [--capacity BYTES] "
    "[--stub PATH] TREE OUTPUT\n";

void printHelp() {
  std::cout << kUsage
            << "\nBuilds a distribution of Quennoral Vistrak from TREE, which holds "
               "the read-me\ndocuments QV_FILES.DOC, QV_FEATU.DOC, QV_READ.ME, "
               "QV_INVOI and QV_LICEN.DOC and\nthe folders QUENVIS1, QUENVIS2, "
               "QUENVIS3 and MANUALS, one for each\nself-extracting archive.\n\n"
               "  --layout disks   three diskettes OUTPUT/DISK1, DISK2, DISK3 "
               "(the default)\n"
               "  --layout single  everything in OUTPUT itself\n"
               "  --capacity BYTES refuse a disk larger than this (default 1457664, "
               "a 1.44 MB\n"
               "                   diskette; the single layout has no limit unless "
               "given)\n"
               "  --stub PATH      the self-extracting stub (default: qv-sfx beside "
               "qv-mkdist)\n"
               "  --help, --version\n";
}

int usageError(const std::string& why) {
  std::cerr << "qv-mkdist: " << why << "\n" << kUsage;
  return 2;
}

fs::path defaultStub() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("qv-sfx") : self.parent_path() / "qv-sfx";
}

std::optional<std::uint64_t> parseBytes(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  DiskLayout layout = DiskLayout::Disks;
  std::optional<std::uint64_t> capacity;
  fs::path stubPath = defaultStub();
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--help") {
      printHelp();
      return 0;
    } else if (arg == "--version") {
      std::cout << "qv-mkdist " << QV_VERSION << "\n";
      return 0;
    } else if (arg == "--layout") {
      auto v = value();
      if (v == "disks") {
        layout = DiskLayout::Disks;
      } else if (v == "single") {
        layout = DiskLayout::Single;
      } else {
        return usageError("--layout takes disks or single");
      }
    } else if (arg == "--capacity") {
      auto v = value();
      capacity = v ? parseBytes(*v) : std::nullopt;
      if (!capacity) return usageError("--capacity takes a number of bytes");
    } else if (arg == "--stub") {
      auto v = value();
      if (!v) return usageError("--stub takes a path");
      stubPath = std::string(*v);
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usageError("unknown option " + std::string(arg));
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 2) return usageError("give TREE and OUTPUT");
  if (!capacity && layout == DiskLayout::Disks) {
    capacity = qv::tools::kHighDensityCapacity;
  }

  try {
    std::ifstream in(stubPath, std::ios::binary);
    if (!in) {
      throw qv::tools::DistributionError("cannot read the stub " + stubPath.string());
    }
    std::vector<char> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto disks = qv::tools::planDistribution(positional[0], stub, layout, std::cout);
    if (capacity) qv::tools::checkCapacity(disks, *capacity);
    qv::tools::writeDistribution(disks, layout, positional[1]);
    for (const auto& d : disks) {
      std::cout << "  " << qv::tools::diskFolder(positional[1], layout, d.number).string() << ": " << d.files.size()
                << " file(s), " << d.size() << " bytes\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "qv-mkdist: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
