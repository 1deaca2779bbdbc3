// The stub's ZIP reader and extractor on arbitrary bytes: the archive is
// checked (test mode), then expanded into a scratch folder. Whatever the
// bytes, nothing may land outside that folder, no link in it may lead out of
// it, no two names in it differ only in letter case (one name to DOS), an
// archive the check passes must expand, and every name and message can go
// to a terminal as it is (valid UTF-8, no control character).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/terminal_text.h"
#include "tools/zip_extract.h"

namespace fs = std::filesystem;
using qv::tools::ExtractMode;

namespace {

// Checks each name as it would be shown.
class Shown : public qv::tools::ExtractListener {
 public:
  void fileStarted(const char* shownName, std::uint64_t) override {
    FUZZ_CHECK(qv::fuzz::isTerminalText(shownName), "a name a terminal cannot show as it is");
  }
};

fs::path scratch;

// True when `link`'s target, taken from the link's own folder, stays in `root`.
bool linkStaysInside(const fs::path& root, const fs::path& link) {
  fs::path target = fs::read_symlink(link);
  if (target.is_absolute()) return false;
  fs::path resolved = (link.parent_path() / target).lexically_normal();
  fs::path rel = resolved.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "qv-zip-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  scratch = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = scratch / "archive.zip";
  const fs::path out = scratch / "out";
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(out);

  Shown quiet;
  qv::tools::ExtractResult tested = qv::tools::extractZip(archive.c_str(), out.c_str(), ExtractMode::Test, quiet);
  FUZZ_CHECK(fs::is_empty(out), "test mode wrote into the folder");
  qv::tools::ExtractResult expanded = qv::tools::extractZip(archive.c_str(), out.c_str(), ExtractMode::Expand, quiet);
  FUZZ_CHECK(!tested.ok || expanded.ok, "the check passed an archive that then failed to expand: %s",
             expanded.failure.message);
  FUZZ_CHECK(expanded.files <= expanded.totalFiles, "more files written than the archive holds");
  for (const qv::tools::ExtractResult* r : {&tested, &expanded}) {
    FUZZ_CHECK(qv::fuzz::isTerminalText(r->failure.message), "a message a terminal cannot show as it is");
  }

  // Only the archive and the expansion folder are in the scratch folder, and
  // every link in the expansion stays inside it.
  for (const auto& e : fs::directory_iterator(scratch)) {
    FUZZ_CHECK(e.path() == archive || e.path() == out, "an entry landed outside the folder: %s", e.path().c_str());
  }
  std::set<std::string> folded;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.is_symlink()) FUZZ_CHECK(linkStaysInside(out, e.path()), "a link leads outside: %s", e.path().c_str());
    std::string key = e.path().lexically_relative(out).string();
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FUZZ_CHECK(folded.insert(key).second, "two entries DOS sees as one name: %s", e.path().c_str());
  }

  std::error_code ec;
  fs::remove_all(out, ec);
  FUZZ_CHECK(!ec, "the expansion could not be removed: %s", ec.message().c_str());
  return 0;
}
