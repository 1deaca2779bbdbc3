// qv-mkdist: builds a distribution (read-me documents and self-extracting
// archives) from an application tree.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/help_options.h"
#include "host/host_environment.h"
#include "host/host_paths.h"
#include "host/program_entry.h"
#include "host/text_stream.h"
#include "tools/builder_host.h"
#include "tools/disk_images.h"
#include "tools/distribution.h"
#include "tools/sfx_host.h"

namespace fs = std::filesystem;
using qv::tools::DiskLayout;

namespace {

// Standard output and error as the host shows text (UTF-16 in a Windows
// console).
qv::host::TextStream out(1);
qv::host::TextStream err(2);

constexpr std::string_view kUsage =
    "Usage: qv-mkdist [--layout disks|single|images|iso] [--capacity BYTES] "
    "[--stub PATH] [--mounts-snippet FILE] [--dry-run] TREE OUTPUT\n";

void printHelp() {
  out << kUsage
      << "\nBuilds a distribution of Quennoral Vistrak from TREE, which holds "
         "the read-me\ndocuments QV_FILES.DOC, QV_FEATU.DOC, QV_READ.ME, "
         "QV_INVOI and QV_LICEN.DOC and\nthe folders QUENVIS1, QUENVIS2, "
         "QUENVIS3 and MANUALS, one for each\nself-extracting archive. The whole "
         "tree is checked first: every problem is\nreported and nothing is built "
         "while there is one.\n\n"
         "  --layout disks   three diskettes OUTPUT/DISK1, DISK2, DISK3 "
         "(the default)\n"
         "  --layout single  everything in OUTPUT itself\n"
         "  --layout images  three 1.44 MB diskette images OUTPUT/DISK1.IMG, "
         "DISK2.IMG,\n"
         "                   DISK3.IMG (dated SOURCE_DATE_EPOCH when set, "
         "else as the\n"
         "                   tree's newest file)\n"
         "  --layout iso     one CD image OUTPUT/QV.ISO holding what the single layout\n"
         "                   holds (ISO 9660, dated as the images)\n"
         "  --capacity BYTES refuse a disk larger than this (default 1457664, "
         "a 1.44 MB\n"
         "                   diskette; the single and iso layouts have no limit\n"
         "                   unless given)\n"
         "  --stub PATH      the self-extracting stub (default: qv-sfx beside "
         "qv-mkdist)\n"
         "  --mounts-snippet FILE\n"
         "                   with --layout images or iso, also write FILE: the "
         "emulator's\n"
         "                   imgmount line for the images, for an [autoexec] section\n"
         "  --dry-run        print the disks, the size of every file on them and what\n"
         "                   stays free; write nothing\n"
         "  "
      << qv::helpOptionNames() << ", --version\n";
}

int usageError(const std::string& why) {
  err << "qv-mkdist: " << why << "\n" << kUsage;
  return 2;
}

fs::path defaultStub() {
  fs::path folder = qv::tools::ownFolder();
  return folder.empty() ? fs::path(qv::tools::kStubFileName) : folder / qv::tools::kStubFileName;
}

std::optional<std::uint64_t> parseBytes(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) {
    return std::nullopt;
  }
  return value;
}

// Every line of a refusal, each with the program's name.
int refuse(const std::string& lines, const char* closing) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) err << "qv-mkdist: " << line << "\n";
  if (closing) err << "qv-mkdist: " << closing << "\n";
  return 1;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// On a terminal, one line per archive that counts its files and bytes as
// they are packed.
qv::tools::BuildProgress progressOnTerminal(bool terminal, bool dryRun) {
  qv::tools::BuildProgress progress;
  auto last = std::make_shared<double>(0);
  if (terminal) {
    progress.packing = [last](const qv::tools::ArchivePlan& a, std::uint64_t files, std::uint64_t bytes) {
      double t = now();
      if (t - *last < 0.1) return;
      *last = t;
      char line[256];
      std::snprintf(line, sizeof line, "\r  %s: %llu/%llu files, %.1f of %.1f MiB", a.name.c_str(),
                    static_cast<unsigned long long>(files), static_cast<unsigned long long>(a.files),
                    static_cast<double>(bytes) / 1048576.0, static_cast<double>(a.bytes) / 1048576.0);
      err << line << std::flush;
      qv::tools::eraseToLineEnd();
    };
  }
  progress.packed = [terminal, dryRun](const qv::tools::ArchivePlan& a, const qv::tools::BuiltFile& f) {
    if (terminal) {
      err << "\r" << std::flush;
      qv::tools::eraseToLineEnd();
    }
    if (dryRun) return;
    out << "  " << a.name << ": " << a.files << " file(s) packed, " << f.size << " bytes, disk " << a.disk << std::endl;
  };
  return progress;
}

void printPlan(const std::vector<qv::tools::BuiltDisk>& disks, const fs::path& output, DiskLayout layout,
               std::optional<std::uint64_t> capacity) {
  out << "Disk plan (nothing is written):\n";
  for (const auto& d : disks) {
    out << "  " << qv::tools::shown(qv::tools::diskFolder(output, layout, d.number)) << ": " << d.files.size()
        << " file(s), " << d.size() << " bytes";
    // What stays free: on an image, whole clusters.
    if (capacity) {
      const std::uint64_t free = layout == DiskLayout::Images ? qv::tools::imageFree(d)
                                 : d.size() < *capacity       ? *capacity - d.size()
                                                              : 0;
      out << " of " << *capacity << ", " << free << " free";
    }
    out << "\n";
    for (const auto& f : d.files) {
      out << "    " << std::left << std::setw(14) << f.name << std::right << std::setw(12) << f.size << "\n";
    }
  }
}

}  // namespace

int qv::programMain(int argc, char** argv) {
  DiskLayout layout = DiskLayout::Disks;
  std::optional<std::uint64_t> capacity;
  fs::path stubPath = defaultStub();
  bool dryRun = false;
  std::optional<fs::path> snippet;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (qv::isHelpOption(argv[i])) {
      printHelp();
      return 0;
    } else if (arg == "--version") {
      out << "qv-mkdist " << QV_VERSION << "\n";
      return 0;
    } else if (arg == "--layout") {
      auto v = value();
      if (v == "disks") {
        layout = DiskLayout::Disks;
      } else if (v == "single") {
        layout = DiskLayout::Single;
      } else if (v == "images") {
        layout = DiskLayout::Images;
      } else if (v == "iso") {
        layout = DiskLayout::Iso;
      } else {
        return usageError("--layout takes disks, single, images or iso");
      }
    } else if (arg == "--capacity") {
      auto v = value();
      capacity = v ? parseBytes(*v) : std::nullopt;
      if (!capacity) return usageError("--capacity takes a number of bytes");
    } else if (arg == "--stub") {
      auto v = value();
      if (!v) return usageError("--stub takes a path");
      stubPath = qv::host::hostPath(*v);
    } else if (arg == "--mounts-snippet") {
      auto v = value();
      if (!v || v->empty()) return usageError("--mounts-snippet takes a file");
      snippet = qv::host::hostPath(*v);
    } else if (arg == "--dry-run") {
      dryRun = true;
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usageError("unknown option " + qv::tools::shown(std::string(arg)));
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() > 2)
    return usageError("unexpected argument " + qv::tools::shown(positional[2]) + ": give TREE and OUTPUT");
  if (positional.size() != 2) return usageError("give TREE and OUTPUT");
  if (layout == DiskLayout::Images) {
    if (capacity) return usageError("--capacity does not go with --layout images: an image is a 1.44 MB diskette");
    capacity = qv::tools::imageCapacity();
  } else if (snippet && layout != DiskLayout::Iso) {
    return usageError("--mounts-snippet goes with --layout images or iso");
  }
  if (!capacity && layout == DiskLayout::Disks) {
    capacity = qv::tools::kHighDensityCapacity;
  }

  // A full disk or a file-size limit must come back as an error to report.
  qv::tools::prepareBuilder();
  try {
    std::vector<char> stub = qv::tools::loadStub(stubPath);
    qv::tools::TreePlan plan = qv::tools::checkTree(qv::host::hostPath(positional[0]), layout);
    for (const auto& w : plan.warnings) err << "qv-mkdist: warning: " << w << "\n";
    if (!plan.problems.empty()) {
      std::string lines;
      for (const auto& p : plan.problems) lines += p + "\n";
      std::string closing = std::to_string(plan.problems.size()) + " problem(s) in the tree; nothing was built";
      return refuse(lines, closing.c_str());
    }
    bool terminal = qv::tools::errorOutputIsTerminal();
    const fs::path output = qv::host::hostPath(positional[1]);
    auto disks =
        qv::tools::buildDistribution(plan, stub, layout, capacity, output, dryRun, progressOnTerminal(terminal, dryRun),
                                     qv::host::environmentValue(qv::host::processEnvironment(), "SOURCE_DATE_EPOCH"));
    if (dryRun) {
      printPlan(disks, output, layout, capacity);
      if (capacity) {
        auto over = qv::tools::overCapacity(disks, plan, layout, *capacity);
        if (!over.empty()) {
          std::string lines;
          for (const auto& p : over) lines += p + "\n";
          return refuse(lines, nullptr);
        }
      }
      return 0;
    }
    for (const auto& d : disks) {
      out << "  " << qv::tools::shown(qv::tools::diskFolder(output, layout, d.number)) << ": " << d.files.size()
          << " file(s), " << d.size() << " bytes\n";
    }
    if (snippet) {
      try {
        qv::tools::writeMountsSnippet(
            *snippet, layout == DiskLayout::Iso ? qv::tools::cdMountsSnippet() : qv::tools::mountsSnippet(disks));
      } catch (const qv::tools::DistributionError& e) {
        // The images are built; only the snippet is missing.
        return refuse(e.what(), layout == DiskLayout::Iso ? "the image is built, the mounts snippet is not"
                                                          : "the images are built, the mounts snippet is not");
      }
      out << "  " << qv::tools::shown(*snippet) << ": the imgmount line for the image"
          << (layout == DiskLayout::Iso ? "" : "s") << "\n";
    }
  } catch (const qv::tools::DistributionError& e) {
    return refuse(e.what(), "nothing was built");
  } catch (const std::exception& e) {
    // The library's own words, with the paths in them as they came.
    return refuse(qv::tools::shown(std::string(e.what())), "nothing was built");
  }
  return 0;
}
