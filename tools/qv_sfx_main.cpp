// qv-sfx: the stub of a self-extracting archive. Run with no arguments, it
// expands the ZIP appended to its own file into the working directory; its
// options list or check the archive, or expand it elsewhere.
//
// The stub travels in every archive and must run wherever the archive is
// copied: it links against the C library alone and so uses no part of the
// C++ library that needs linking (no streams, no strings, no exceptions).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/help_options.h"
#include "host/program_entry.h"
#include "host/text_output.h"
#include "tools/sfx_host.h"
#include "tools/sfx_marker.h"
#include "tools/zip_extract.h"
#include "tools/zip_reader.h"

namespace {

using qv::tools::ExtractMode;
using qv::tools::FailureKind;

// What qv-mkdist looks for to tell a stub from any other program; kept by
// the linker's garbage collection (ELF needs to be told).
#if defined(__ELF__)
__attribute__((used, retain)) const char kMarker[] = QV_SFX_MARKER;
#else
__attribute__((used)) const char kMarker[] = QV_SFX_MARKER;
#endif

// The file the archive is, as the user knows it.
char archiveName[256] = "archive";

// Text for the user on standard output (1) or error (2), as the host shows
// it (UTF-16 in a Windows console).
__attribute__((format(printf, 2, 3))) void say(int stream, const char* format, ...) {
  char text[4096];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length <= 0) return;
  const unsigned long size = static_cast<unsigned long>(length);
  qv::host::writeText(stream, text, size < sizeof text ? size : sizeof text - 1);
}

void printUsage(int stream) { say(stream, "Usage: %s [-l | -t] [-d DIR]\n", archiveName); }

void printHelp() {
  printUsage(1);
  say(1,
      "\n%s is a self-extracting archive (qv-sfx %s). Run with no arguments, it\n"
      "expands the files packed into it into the current directory, replacing files\n"
      "of the same name.\n\n"
      "  -l, --list     list the files with their sizes and dates; expand nothing\n"
      "  -t, --test     check every file against its CRC; write nothing\n"
      "  -d DIR         expand into DIR (made when it is missing) instead\n"
      "  %-14s show this help\n"
      "      --version  show the version of qv-sfx\n",
      archiveName, QV_VERSION, qv::helpOptionNames());
}

__attribute__((format(printf, 1, 0))) int usageError(const char* format, const char* what) {
  char shown[512];
  char why[1024];
  std::snprintf(why, sizeof why, format, qv::tools::shownName(what, std::strlen(what), shown, sizeof shown));
  say(2, "%s: %s\n", archiveName, why);
  printUsage(2);
  return 2;
}

// One line per file on standard output, as the installer shows it; on a
// terminal, a progress line on standard error as well.
class Report final : public qv::tools::ExtractListener {
 public:
  explicit Report(ExtractMode mode) : mode_(mode) {
    progress_ = qv::tools::isTerminal(2);
    stdoutIsTerminal_ = qv::tools::isTerminal(1);
  }

  void started(unsigned long files, std::uint64_t bytes) override {
    totalFiles_ = files;
    totalBytes_ = bytes;
  }

  void fileStarted(const char* name, std::uint64_t) override {
    ++files_;
    if (shown_ && stdoutIsTerminal_) clearProgress();
    say(1, "  %s: %s\n", mode_ == ExtractMode::Test ? "Testing" : "Inflating", name);
    tick();
  }

  void bytesExpanded(unsigned long count) override {
    bytes_ += count;
    tick();
  }

  void finish() {
    qv::host::flushText(1);
    if (shown_) clearProgress();
  }

 private:
  // Output under the installer goes to the DOS screen as it comes, yet not
  // a write per line of a long listing: at most ten times a second.
  void tick() {
    double t = qv::tools::monotonicSeconds();
    if (t - last_ < 0.1) return;
    last_ = t;
    qv::host::flushText(1);
    if (progress_) {
      say(2, "\r  %lu/%lu files, %.1f of %.1f MiB", files_, totalFiles_, static_cast<double>(bytes_) / 1048576.0,
          static_cast<double>(totalBytes_) / 1048576.0);
      qv::tools::eraseToLineEnd();
      shown_ = true;
    }
  }
  void clearProgress() {
    say(2, "\r");
    qv::tools::eraseToLineEnd();
    shown_ = false;
  }

  ExtractMode mode_;
  bool progress_ = false;
  bool stdoutIsTerminal_ = false;
  bool shown_ = false;
  double last_ = 0;
  unsigned long files_ = 0;
  unsigned long totalFiles_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t totalBytes_ = 0;
};

int list() {
  qv::tools::Failure failure;
  qv::tools::ZipDirectory dir;
  if (!dir.open(qv::tools::ownProgramPath(), failure)) {
    say(2, "  ERROR: %s\n", failure.message);
    return 1;
  }
  say(1, "  Length      Date    Time    Name\n---------  ---------- -----   ----\n");
  std::uint64_t total = 0;
  unsigned long files = 0;
  for (unsigned long i = 0; i < dir.count(); ++i) {
    const qv::tools::ZipEntry& e = dir.entry(i);
    std::tm t{};
    qv::tools::localTime(qv::tools::modificationTime(e), &t);
    char shown[1024];
    say(1, "%9llu  %04d-%02d-%02d %02d:%02d   %s\n", static_cast<unsigned long long>(e.size), t.tm_year + 1900,
        t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, qv::tools::shownName(e.name, e.nameLength, shown, sizeof shown));
    if (e.type != qv::tools::EntryType::Directory) {
      total += e.size;
      ++files;
    }
  }
  say(1, "---------                     -------\n%9llu                     %lu file(s)\n",
      static_cast<unsigned long long>(total), files);
  return 0;
}

int expand(ExtractMode mode, const char* destination) {
  if (mode == ExtractMode::Expand) {
    say(1, "  %s - self-extracting archive\n", archiveName);
    if (!qv::tools::makeFolder(destination)) {
      char shown[512];
      say(2, "  ERROR: cannot make the folder %s: %s\n",
          qv::tools::shownName(destination, std::strlen(destination), shown, sizeof shown),
          qv::tools::reasonFor(qv::tools::lastError()));
      return 1;
    }
  }
  Report report(mode);
  auto result = qv::tools::extractZip(qv::tools::ownProgramPath(), destination, mode, report);
  report.finish();
  if (!result.ok) {
    say(2, "  ERROR: %s\n", result.failure.message);
    const char* verb = mode == ExtractMode::Test ? "test" : "expansion";
    if (result.failure.kind == FailureKind::Damaged) {
      say(2, "  %s is damaged: %s stopped after %lu file(s).\n", archiveName, verb, result.files);
    } else {
      say(2, "  %s: %s stopped after %lu file(s).\n", archiveName, verb, result.files);
    }
    return 1;
  }
  if (mode == ExtractMode::Test) {
    say(1, "  No errors detected in %s: %lu file(s) checked.\n", archiveName, result.files);
  } else {
    if (result.links > 0) {
      say(1, "  %lu file(s) and %lu link(s) expanded.\n", result.files, result.links);
    } else {
      say(1, "  %lu file(s) expanded.\n", result.files);
    }
  }
  return 0;
}

}  // namespace

int qv::programMain(int argc, char** argv) {
  qv::tools::ownProgramName(argc > 0 ? argv[0] : nullptr, archiveName, sizeof archiveName);
  bool listing = false;
  bool testing = false;
  const char* destination = ".";
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (qv::isHelpOption(arg)) {
      printHelp();
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      say(1, "qv-sfx %s\n", QV_VERSION);
      return 0;
    } else if (std::strcmp(arg, "-l") == 0 || std::strcmp(arg, "--list") == 0) {
      listing = true;
    } else if (std::strcmp(arg, "-t") == 0 || std::strcmp(arg, "--test") == 0) {
      testing = true;
    } else if (std::strcmp(arg, "-d") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usageError("%s needs a folder", "-d");
      destination = argv[++i];
    } else if (arg[0] == '-') {
      return usageError("unknown option %s", arg);
    } else {
      return usageError("unexpected argument %s", arg);
    }
  }
  if (listing && testing) return usageError("%s: give one of -l and -t", "-l, -t");
  qv::tools::prepareForWriting();
  // The archive is the program's own file: when that cannot be opened, the
  // user needs to know which file it is and why.
  qv::HostHandle self(qv::tools::openForReading(qv::tools::ownProgramPath()));
  if (!self.valid()) {
    int error = qv::tools::lastError();
    say(2, "  ERROR: cannot open the archive's own file %s: %s%s\n", qv::tools::ownProgramPath(),
        qv::tools::reasonFor(error), qv::tools::whyOwnProgramCannotOpen(error));
    return 1;
  }
  self.reset();
  if (listing) return list();
  return expand(testing ? ExtractMode::Test : ExtractMode::Expand, destination);
}
