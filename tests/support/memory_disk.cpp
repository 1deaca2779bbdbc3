#include "tests/support/memory_disk.h"

#include <algorithm>

#include "dos/dos_name.h"

namespace qv::test {

namespace {

std::string keyOf(const std::vector<std::string>& dirs, std::string_view name = {}) {
  std::string key;
  for (const std::string& d : dirs) key += d + "\\";
  return key + std::string(name);
}

}  // namespace

struct MemoryDisk::State {
  std::map<std::string, std::string> files;  // "SUB\\FILE.TXT": bytes
  std::map<std::string, bool> folders;       // "SUB\\" (the root is "")
  std::map<std::string, DosFault> readFaults, directoryFaults, writeFaults;
  DosFault refused = DosFault::None;
  bool ready = true;

  DosFault faultOf(const std::map<std::string, DosFault>& faults, const std::string& key) const {
    const auto found = faults.find(key);
    return found == faults.end() ? DosFault::None : found->second;
  }
};

namespace {

class MemoryDirectory final : public DiskDirectory {
 public:
  MemoryDirectory(std::shared_ptr<MemoryDisk::State> state, std::vector<std::string> dirs)
      : state_(std::move(state)), dirs_(std::move(dirs)), prefix_(keyOf(dirs_)) {}

  DosFault list(std::vector<DosEntry>& entries) override {
    entries.clear();
    for (const auto& [key, exists] : state_->folders) {
      if (!exists || !key.starts_with(prefix_) || key.size() <= prefix_.size()) continue;
      const std::string rest = key.substr(prefix_.size(), key.size() - prefix_.size() - 1);
      if (rest.find('\\') == std::string::npos) entries.push_back({rest, rest, true});
    }
    for (const auto& [key, bytes] : state_->files) {
      if (!key.starts_with(prefix_)) continue;
      const std::string rest = key.substr(prefix_.size());
      if (rest.find('\\') == std::string::npos) entries.push_back({rest, rest, false});
    }
    return DosFault::None;
  }

  DosFault readFile(const DosEntry& file, const ByteSink& sink) override {
    const std::string key = prefix_ + file.dosName;
    if (const DosFault fault = state_->faultOf(state_->readFaults, key); fault != DosFault::None) return fault;
    const auto found = state_->files.find(key);
    if (found == state_->files.end()) return DosFault::FileNotFound;
    sink(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(found->second.data()),
                                       found->second.size()));
    return DosFault::None;
  }

  DosFault makeDirectory(std::string_view name) override {
    if (state_->refused != DosFault::None) return state_->refused;
    const std::string key = prefix_ + std::string(name);
    if (state_->files.contains(key) || state_->folders[key + "\\"]) return DosFault::CannotCreate;
    state_->folders[key + "\\"] = true;
    return DosFault::None;
  }

  DosFault deleteFiles(std::string_view pattern) override {
    std::vector<DosEntry> entries;
    list(entries);
    bool matched = false;
    for (const DosEntry& e : entries) {
      if (e.directory || !dosNameMatches(pattern, e.dosName)) continue;
      matched = true;
      if (state_->refused != DosFault::None) return state_->refused;
      state_->files.erase(prefix_ + e.dosName);
    }
    return matched ? DosFault::None : DosFault::FileNotFound;
  }

  CopyEnd copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) override {
    if (state_->refused != DosFault::None) return {state_->refused, false};
    const std::string key = prefix_ + std::string(name);
    if (const DosFault fault = state_->faultOf(state_->writeFaults, key); fault != DosFault::None)
      return {fault, false};
    std::string bytes;
    const DosFault read = from.readFile(file, [&](std::span<const std::uint8_t> chunk) {
      bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      return true;
    });
    if (read != DosFault::None) return {read, true};
    state_->files[key] = std::move(bytes);
    return {};
  }

 private:
  std::shared_ptr<MemoryDisk::State> state_;
  std::vector<std::string> dirs_;
  std::string prefix_;
};

}  // namespace

MemoryDisk::MemoryDisk() : state_(std::make_shared<State>()) { state_->folders[""] = true; }

MemoryDisk& MemoryDisk::folder(const std::string& path) {
  std::size_t at = 0;
  while ((at = path.find('\\', at)) != std::string::npos) state_->folders[path.substr(0, ++at)] = true;
  state_->folders[path + "\\"] = true;
  return *this;
}

MemoryDisk& MemoryDisk::file(const std::string& path, const std::string& bytes) {
  if (const auto cut = path.rfind('\\'); cut != std::string::npos) folder(path.substr(0, cut));
  state_->files[path] = bytes;
  return *this;
}

MemoryDisk& MemoryDisk::failRead(const std::string& path, DosFault fault) {
  state_->readFaults[path] = fault;
  return *this;
}

MemoryDisk& MemoryDisk::failDirectory(const std::string& path, DosFault fault) {
  state_->directoryFaults[path] = fault;
  return *this;
}

MemoryDisk& MemoryDisk::failWrite(const std::string& path, DosFault fault) {
  state_->writeFaults[path] = fault;
  return *this;
}

MemoryDisk& MemoryDisk::refuseWrites(DosFault fault) {
  state_->refused = fault;
  return *this;
}

MemoryDisk& MemoryDisk::setReady(bool ready) {
  state_->ready = ready;
  return *this;
}

std::optional<std::string> MemoryDisk::bytes(const std::string& path) const {
  const auto found = state_->files.find(path);
  if (found == state_->files.end()) return std::nullopt;
  return found->second;
}

bool MemoryDisk::ready() { return state_->ready; }

std::unique_ptr<DiskDirectory> MemoryDisk::openDirectory(const std::vector<std::string>& dirs, DosFault& fault) {
  const std::string key = keyOf(dirs);
  fault = state_->faultOf(state_->directoryFaults, key);
  if (fault == DosFault::None && !state_->folders[key]) fault = DosFault::PathNotFound;
  if (fault != DosFault::None) return nullptr;
  return std::make_unique<MemoryDirectory>(state_, dirs);
}

std::optional<std::uint64_t> MemoryDisk::freeBytes() { return 1u << 20; }

DosFault MemoryDisk::writeFault() const { return state_->refused; }

// The machine names its disks by their absolute spelling.
MemoryDisk& MemoryDisks::add(const std::filesystem::path& source) {
  return disks_[std::filesystem::weakly_canonical(std::filesystem::absolute(source))];
}

std::unique_ptr<Disk> MemoryDisks::open(const std::filesystem::path& source) const {
  const auto found = disks_.find(source);
  if (found == disks_.end()) return nullptr;
  return std::make_unique<MemoryDisk>(found->second);
}

ImageIdentity MemoryDisks::identify(const std::filesystem::path&) const { return {ImageKind::Diskette, {}}; }

}  // namespace qv::test
