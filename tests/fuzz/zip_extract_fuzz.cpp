// The stub's ZIP reader and extractor on arbitrary bytes, into a
// destination that already holds names: the input's first lines, when it
// starts with "QVDST", say what (d FOLDER, f FILE, l LINK TARGET, up to an
// empty line; the ZIP follows), else the archive's own names in another
// letter case become folders, files and links there, inside and out.
//
// The archive is checked (test mode), then expanded. Whatever the bytes:
// nothing outside the destination changes; the test writes nothing and
// passes exactly when the expansion does; every file expanded has the size
// and CRC of its directory entry, where the entry's name (letter case
// aside) says, and everything new or changed in the destination is an
// entry's; every link made, resolved through the file system, stays inside
// or leads nowhere; the entries counted agree with the end record read
// here on its own; no two names DOS sees as one are made in one folder;
// and every name and message can go to a terminal as it is.
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/terminal_text.h"
#include "tools/zip_extract.h"
#include "tools/zip_reader.h"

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

fs::path scratch;  // holds archive.zip, out/ (the destination) and outside/

std::string folded(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string otherCase(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return s;
}

// An entry's name as the stub takes it: parts joined by one slash, empty
// parts and "." left out; "" where a part is ".." or the name is absolute.
std::string joined(const std::string& name) {
  if (name.empty() || name[0] == '/') return "";
  std::string out;
  std::size_t at = 0;
  while (at <= name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(at, end - at);
    if (part == "..") return "";
    if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
    at = end + 1;
  }
  return out;
}

// Makes `rel` below `root` as a folder, a file or a link, never through a
// link on the way (which could lead out of the scratch folder).
void make(const fs::path& root, const std::string& rel, char kind, const std::string& target) {
  std::string path = joined(rel);
  if (path.empty() || path.size() > 200) return;
  fs::path at = root;
  std::error_code ec;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    bool last = slash == std::string::npos;
    at /= path.substr(start, last ? std::string::npos : slash - start);
    fs::file_status st = fs::symlink_status(at, ec);
    if (last) {
      if (fs::exists(st)) return;
      if (kind == 'd') {
        fs::create_directory(at, ec);
      } else if (kind == 'f') {
        std::ofstream(at, std::ios::binary) << "was here\n";
      } else {
        fs::create_symlink(target, at, ec);
      }
      return;
    }
    if (fs::is_symlink(st) || (fs::exists(st) && !fs::is_directory(st))) return;
    if (!fs::exists(st) && !fs::create_directory(at, ec)) return;
    start = slash + 1;
  }
}

// The destination as the input's header says; returns where the header
// ends, npos where there is none.
std::size_t fillFromHeader(const std::uint8_t* data, std::size_t size, const fs::path& out) {
  const char* magic = "QVDST\n";
  if (size < 6 || std::memcmp(data, magic, 6) != 0) return std::string::npos;
  std::size_t at = 6;
  for (int lines = 0; lines < 64 && at < size; ++lines) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data + at, '\n', size - at));
    if (!end) break;
    std::string line(reinterpret_cast<const char*>(data + at), static_cast<std::size_t>(end - (data + at)));
    at = static_cast<std::size_t>(end - data) + 1;
    if (line.empty()) break;
    if (line.size() < 3 || line[1] != ' ' || line.find('\0') != std::string::npos) continue;
    std::string rest = line.substr(2);
    std::string target;
    if (line[0] == 'l') {
      std::size_t blank = rest.find(' ');
      if (blank == std::string::npos) continue;
      target = rest.substr(blank + 1);
      rest = rest.substr(0, blank);
      if (target.empty()) continue;
    } else if (line[0] != 'd' && line[0] != 'f') {
      continue;
    }
    make(out, rest, line[0], target);
  }
  return at;
}

// The destination from the archive's own names, in another letter case:
// folders on an entry's way, a file or a folder in its place, a link there
// to the folder itself or out of it.
void fillFromNames(const qv::tools::ZipDirectory& dir, const fs::path& out) {
  for (unsigned long i = 0; i < dir.count() && i < 32; ++i) {
    std::string name = otherCase(joined(dir.entry(i).name));
    if (name.empty()) continue;
    std::size_t slash = name.rfind('/');
    switch (crc32(i, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())) % 8) {
      case 0:
        if (slash != std::string::npos) make(out, name.substr(0, slash), 'd', "");
        break;
      case 1: make(out, name, 'f', ""); break;
      case 2: make(out, name, 'd', ""); break;
      case 3: make(out, name, 'l', "."); break;
      case 4: make(out, name.substr(0, name.find('/')), 'l', "../outside"); break;
      case 5: make(out, name, 'l', (scratch / "outside").string()); break;
      default: break;
    }
  }
}

struct Thing {
  char kind;            // d, f, l, o
  std::string content;  // a file's bytes, a link's target
  bool operator==(const Thing& o) const { return kind == o.kind && content == o.content; }
};

// Everything below `root` as it is, no link followed, `skip` left out.
std::map<std::string, Thing> snapshot(const fs::path& root, const fs::path& skip = {}) {
  std::map<std::string, Thing> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!skip.empty() && it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    std::string rel = it->path().lexically_relative(root).string();
    fs::file_status st = it->symlink_status(ec);
    Thing t{'o', ""};
    if (fs::is_symlink(st)) {
      t = {'l', fs::read_symlink(it->path(), ec).string()};
    } else if (fs::is_directory(st)) {
      t = {'d', ""};
    } else if (fs::is_regular_file(st)) {
      std::ifstream in(it->path(), std::ios::binary);
      t = {'f', std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    }
    all[rel] = t;
  }
  FUZZ_CHECK(!ec, "the snapshot of %s failed: %s", root.c_str(), ec.message().c_str());
  return all;
}

bool below(const fs::path& root, const fs::path& p) {
  auto rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

// The number of entries the end record counts, found here on its own: the
// last end signature whose comment fits the file, else the last one. -1
// where there is none or the count is ZIP64's.
long endRecordCount(const std::uint8_t* zip, std::size_t size) {
  if (size < 22) return -1;
  std::size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
  long found = -1;
  for (std::size_t at = size - 22 + 1; at-- > lowest;) {
    if (std::memcmp(zip + at, "PK\x05\x06", 4) != 0) continue;
    bool zip64 = at >= 20 && std::memcmp(zip + at - 20, "PK\x06\x07", 4) == 0;
    long count = zip64 || (zip[at + 10] | zip[at + 11] << 8) == 0xffff ? -1 : zip[at + 10] | zip[at + 11] << 8;
    bool fits = at + 22 + (zip[at + 20] | zip[at + 21] << 8) <= size;
    if (fits) return count;
    if (found == -1) found = count;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "qv-zip-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  scratch = pattern;
  fs::create_directories(scratch / "outside/dir");
  std::ofstream(scratch / "outside/secret.txt") << "not the archive's\n";
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = scratch / "archive.zip";
  const fs::path out = scratch / "out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directory(out);
  // The header stays in the archive's file, before the ZIP, as a stub does.
  const bool header = fillFromHeader(data, size, out) != std::string::npos;
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  qv::tools::ZipDirectory dir;
  qv::tools::Failure read;
  const bool readable = dir.open(archive.c_str(), read);
  if (!header && readable) fillFromNames(dir, out);

  const auto outsideBefore = snapshot(scratch, out);
  const auto before = snapshot(out);
  Shown quiet;
  qv::tools::ExtractResult tested = qv::tools::extractZip(archive.c_str(), out.c_str(), ExtractMode::Test, quiet);
  FUZZ_CHECK(snapshot(out) == before, "test mode changed the destination");
  qv::tools::ExtractResult expanded = qv::tools::extractZip(archive.c_str(), out.c_str(), ExtractMode::Expand, quiet);
  FUZZ_CHECK(snapshot(scratch, out) == outsideBefore, "something outside the destination changed");
  FUZZ_CHECK(tested.ok == expanded.ok, "the test %s, the expansion %s: %s", tested.ok ? "passed" : "failed",
             expanded.ok ? "passed" : "failed", tested.ok ? expanded.failure.message : tested.failure.message);
  FUZZ_CHECK(tested.ok || std::strcmp(tested.failure.message, expanded.failure.message) == 0,
             "the test and the expansion fail differently: %s / %s", tested.failure.message, expanded.failure.message);
  for (const qv::tools::ExtractResult* r : {&tested, &expanded}) {
    FUZZ_CHECK(qv::fuzz::isTerminalText(r->failure.message), "a message a terminal cannot show as it is");
  }
  const auto after = snapshot(out);
  for (const auto& [name, thing] : after) {
    bool temporary = fs::path(name).filename().string().rfind(".qvsfx-", 0) == 0;
    FUZZ_CHECK(!temporary || before.count(name), "a temporary file was left: %s", name.c_str());
  }
  // Names DOS sees as one, counted in each folder as it really is (below
  // twin folders A/ and a/ that were there, A/X and a/x are not twins): no
  // more of them than there were.
  auto twinKey = [](const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, leaf) + folded(name.substr(leaf));
  };
  std::map<std::string, int> twinsBefore;
  std::map<std::string, int> twinsAfter;
  for (const auto& [name, thing] : before) ++twinsBefore[twinKey(name)];
  for (const auto& [name, thing] : after) {
    const std::string key = twinKey(name);
    const int now = ++twinsAfter[key];
    const auto was = twinsBefore.find(key);
    FUZZ_CHECK(now <= std::max(1, was == twinsBefore.end() ? 0 : was->second), "two names DOS sees as one: %s",
               name.c_str());
  }
  if (!expanded.ok) return 0;

  // The entries, against what is in the destination now.
  FUZZ_CHECK(readable, "an archive that does not read expanded");
  long counted = endRecordCount(data, size);
  FUZZ_CHECK(counted < 0 || static_cast<unsigned long>(counted) == dir.count(),
             "the end record counts %ld entries, %lu were expanded", counted, dir.count());
  std::map<std::string, const qv::tools::ZipEntry*> entries;  // by folded name
  std::set<std::string> folders;                              // folded, of the entries' ways
  unsigned long files = 0;
  unsigned long links = 0;
  for (unsigned long i = 0; i < dir.count(); ++i) {
    const qv::tools::ZipEntry& e = dir.entry(i);
    std::string key = folded(joined(e.name));
    if (key.empty()) continue;
    entries[key] = &e;
    for (std::size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
      folders.insert(key.substr(0, slash));
    }
    files += e.type == qv::tools::EntryType::File;
    links += e.type == qv::tools::EntryType::Link;
  }
  FUZZ_CHECK(expanded.files == files && expanded.links == links, "%lu files and %lu links expanded of %lu and %lu",
             expanded.files, expanded.links, files, links);
  const fs::path root = fs::canonical(out);
  std::set<std::string> found;
  for (const auto& [name, thing] : after) {
    auto was = before.find(name);
    const bool changed = was == before.end() || !(was->second == thing);
    const auto entry = entries.find(folded(name));
    const qv::tools::ZipEntry* e = entry == entries.end() ? nullptr : entry->second;
    if (changed) {
      FUZZ_CHECK(e || (thing.kind == 'd' && folders.count(folded(name))), "%s is no entry's", name.c_str());
    }
    if (!e) continue;
    const fs::path p = out / name;
    if (e->type == qv::tools::EntryType::File && thing.kind == 'f' && thing.content.size() == e->size &&
        crc32(0, reinterpret_cast<const Bytef*>(thing.content.data()), static_cast<uInt>(thing.content.size())) ==
            e->crc) {
      FUZZ_CHECK(below(root, fs::canonical(p)), "%s was written outside", name.c_str());
      found.insert(folded(name));
    }
    if (e->type == qv::tools::EntryType::Link && thing.kind == 'l') {
      // Through the file system: every part that is there, as it is there.
      fs::path resolved = fs::weakly_canonical(p.parent_path() / thing.content, ec);
      FUZZ_CHECK(!ec, "the link %s does not resolve: %s", name.c_str(), ec.message().c_str());
      FUZZ_CHECK(below(root, resolved) || resolved == root, "the link %s leads outside: %s", name.c_str(),
                 resolved.c_str());
      found.insert(folded(name));
    }
    if (e->type == qv::tools::EntryType::Directory && thing.kind == 'd') found.insert(folded(name));
  }
  for (const auto& [key, e] : entries) {
    FUZZ_CHECK(found.count(key), "the entry %s is not in the destination as its directory says", key.c_str());
  }
  return 0;
}
