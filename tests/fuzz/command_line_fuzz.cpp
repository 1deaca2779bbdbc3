// The command interpreter on arbitrary command lines, over drives of fresh
// temporary folders: C: (fixed, current) with a few files and folders and
// links that lead out of it, A: (fixed) and B: (removable, door open). The
// input is up to eight lines, run one after the other on one machine.
//
// First a COPY the input chooses among known ones (a source, a destination,
// the letters' case) must do what it says: the copy byte-equal to its
// source, "1 file(s) copied", nothing else changed. Then, whatever the
// input's lines say: nothing outside the drives' folders changes or
// appears, the open drive stays empty, no file is removed, every file a
// command writes holds the bytes of a file that was there before it, and
// no more files change than the command says it copied.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/command_interpreter.h"
#include "dos/dos_machine.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLines = 8;

void file(const fs::path& p, const std::string& contents) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
  ::chmod(p.c_str(), 0644);  // nothing here can be started as a program
}

std::string contentsOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything below `root` as it is: each entry's kind and bytes (a link's
// target), links never followed.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& root) {
  Snapshot all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.lexically_relative(root).string();
    const fs::file_status status = fs::symlink_status(p, ec);
    if (fs::is_symlink(status))
      all[name] = "link " + fs::read_symlink(p, ec).string();
    else if (fs::is_directory(status))
      all[name] = "folder";
    else if (fs::is_regular_file(status))
      all[name] = "file " + contentsOf(p);
    else
      all[name] = "other";
  }
  return all;
}

// How many files the command said it copied ("        1 file(s) copied"):
// -1 when it said nothing of the kind.
int copiedCount(const qv::SimulatedConsole& console) {
  int count = -1;
  for (int row = 1; row <= qv::ScreenModel::kRows; ++row) {
    const std::string text = console.rowText(row);
    const std::size_t at = text.find(" file(s) copied");
    if (at == std::string::npos || at == 0) continue;
    const std::size_t start = text.find_last_not_of("0123456789", at - 1);
    const std::size_t digits = start == std::string::npos ? 0 : start + 1;
    if (digits < at) count = std::stoi(text.substr(digits, at - digits));
  }
  return count;
}

// A command's effect on the tree, checked against what it said.
void checkEffect(const Snapshot& before, const Snapshot& after, int copied, std::string_view line) {
  std::multiset<std::string> contents;
  for (const auto& [name, entry] : before)
    if (entry.starts_with("file ")) contents.insert(entry);
  int changed = 0;
  for (const auto& [name, entry] : before) {
    const auto now = after.find(name);
    FUZZ_CHECK(now != after.end(), "%.*s: %s was removed", static_cast<int>(line.size()), line.data(), name.c_str());
    if (now->second == entry) continue;
    FUZZ_CHECK(entry.starts_with("file ") && now->second.starts_with("file "), "%.*s: %s changed its kind",
               static_cast<int>(line.size()), line.data(), name.c_str());
    FUZZ_CHECK(contents.contains(now->second), "%.*s: %s now holds bytes of no file there before",
               static_cast<int>(line.size()), line.data(), name.c_str());
    ++changed;
  }
  for (const auto& [name, entry] : after) {
    if (before.contains(name)) continue;
    FUZZ_CHECK(!entry.starts_with("file ") || contents.contains(entry),
               "%.*s: the new %s holds bytes of no file there before", static_cast<int>(line.size()), line.data(),
               name.c_str());
    if (entry.starts_with("file ")) ++changed;
  }
  FUZZ_CHECK(changed <= std::max(copied, 0), "%.*s: %d files changed, %d said copied", static_cast<int>(line.size()),
             line.data(), changed, copied);
}

struct KnownCopy {
  const char* source;
  const char* host;  // below the drives' folder
};

const KnownCopy kSources[] = {
    {"C:\\README.TXT", "c/README.TXT"},
    {"c:\\qv\\qvmain.fxp", "c/QV/QVMAIN.FXP"},
    {"QV\\SUB\\DEEP.DAT", "c/QV/SUB/DEEP.DAT"},
    {"A:QVDISK.1", "a/QVDISK.1"},
};
// Where the copy lands: a folder takes the source's own name.
const KnownCopy kDestinations[] = {
    {"A:\\", "a/"},
    {"A:\\EMPTY", "a/EMPTY/"},
    {"a:\\empty\\new.dat", "a/EMPTY/NEW.DAT"},
    {"C:\\QV", "c/QV/"},
    {"C:\\QV\\SUB\\COPY.DAT", "c/QV/SUB/COPY.DAT"},
};

// The letters of `text` in the case the bits of `bits` say.
std::string inCase(std::string text, std::uint32_t bits) {
  for (char& c : text) {
    if (std::isalpha(static_cast<unsigned char>(c)))
      c = static_cast<char>(bits & 1 ? std::tolower(static_cast<unsigned char>(c))
                                     : std::toupper(static_cast<unsigned char>(c)));
    bits = bits >> 1 | bits << 31;
  }
  return text;
}

// Returns the drives as the copy left them.
Snapshot knownCopy(qv::CommandInterpreter& interpreter, qv::SimulatedConsole& console, const fs::path& root,
                   const std::uint8_t* data, std::size_t size) {
  const std::uint32_t choice = size == 0 ? 0 : data[0];
  const std::uint32_t bits = size < 2 ? 0 : data[1] * 0x01010101u;
  const KnownCopy& source = kSources[choice % 4];
  const KnownCopy& destination = kDestinations[choice / 4 % 5];
  const std::string line = "COPY " + inCase(source.source, bits) + " " + inCase(destination.source, ~bits);
  std::string target = destination.host;
  if (target.ends_with('/')) target += fs::path(source.host).filename().string();

  const Snapshot before = snapshot(root);
  console.clearScreen();
  interpreter.run(line);
  const Snapshot after = snapshot(root);
  if (target == source.host) {
    FUZZ_CHECK(console.rowText(1).starts_with("File cannot be copied onto itself"), "%s: %s", line.c_str(),
               console.rowText(1).c_str());
    FUZZ_CHECK(after == before, "%s: a copy onto itself changed the drives", line.c_str());
    return after;
  }
  FUZZ_CHECK(copiedCount(console) == 1, "%s: says it copied %d files", line.c_str(), copiedCount(console));
  const auto copy = after.find(target);
  FUZZ_CHECK(copy != after.end(), "%s: no %s", line.c_str(), target.c_str());
  FUZZ_CHECK(copy->second == before.at(source.host), "%s: the copy differs from its source", line.c_str());
  for (const auto& [name, entry] : after)
    FUZZ_CHECK(name == target || (before.contains(name) && before.at(name) == entry), "%s: %s changed too",
               line.c_str(), name.c_str());
  return after;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qv::fuzz::makeScratch("command") ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& scratch = qv::fuzz::scratchRoot();
  const fs::path root = scratch / "drives";
  file(root / "c" / "README.TXT", "read me\r\n");
  file(root / "c" / "QV" / "QVMAIN.FXP", "main");
  file(root / "c" / "QV" / "SUB" / "DEEP.DAT", "deep");
  file(root / "c" / "setup.exe", "not a program");
  file(root / "a" / "QVDISK.1", "disk 1");
  fs::create_directories(root / "a" / "EMPTY");
  // Outside the drives, reached by links from inside them.
  file(root / "outside" / "SECRET.TXT", "secret");
  std::error_code ec;
  fs::create_directory_symlink("../outside", root / "c" / "OUT", ec);
  fs::create_symlink("../../outside/SECRET.TXT", root / "c" / "QV" / "LINK.TXT", ec);
  fs::create_symlink("../outside/NEW.TXT", root / "a" / "NEW.TXT", ec);

  {
    qv::MachineConfig config;
    config.drives = {{'A', {root / "a"}, false}, {'B', {root / "no-disk"}, true}, {'C', {root / "c"}, false}};
    config.hostCwd = root / "c";
    std::string error;
    std::unique_ptr<qv::DosMachine> machine = qv::DosMachine::create(config, qv::hostDisks(), error);
    FUZZ_CHECK(machine, "machine: %s", error.c_str());
    qv::SimulatedConsole console;
    console.setTextMode();
    qv::CommandInterpreter interpreter(*machine, console);

    Snapshot before = knownCopy(interpreter, console, root, data, size);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < kMaxLines && !rest.empty(); ++n) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      console.clearScreen();
      interpreter.run(line);
      Snapshot after = snapshot(root);
      checkEffect(before, after, copiedCount(console), line);
      before = std::move(after);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }

  const Snapshot outside = snapshot(root / "outside");
  FUZZ_CHECK(outside.size() == 1 && outside.begin()->second == "file secret", "the folder outside the drives changed");
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    FUZZ_CHECK(name == "a" || name == "c" || name == "outside", "something appeared beside the drives: %s",
               name.c_str());
  }
  for (const auto& e : fs::directory_iterator(scratch)) {
    FUZZ_CHECK(e.path() == root, "something appeared beside the drives: %s", e.path().c_str());
  }
  fs::remove_all(root, ec);
  FUZZ_CHECK(!ec, "the drives could not be removed: %s", ec.message().c_str());
  return 0;
}
