#include "disks/fat_writable_directory.h"

#include "disks/fat_disk_rules.h"
#include "dos/dos_name.h"

namespace qv {

namespace {

using fat::WriteStatus;
using fat_disk::faultOf;
using fat_disk::isVisible;

// The fault a refused write stands for, as DOS gives it.
DosFault faultOfWrite(WriteStatus status) {
  switch (status) {
    case WriteStatus::ok: return DosFault::None;
    case WriteStatus::diskFull: return DosFault::DiskFull;
    case WriteStatus::badName:
    case WriteStatus::directoryFull:
    case WriteStatus::nameTaken: return DosFault::CannotCreate;
    case WriteStatus::readOnly:
    case WriteStatus::notEmpty: return DosFault::AccessDenied;
    case WriteStatus::notFound: return DosFault::FileNotFound;
    case WriteStatus::pathNotFound: return DosFault::PathNotFound;
    // What cannot be read or written on the disk: its data error.
    case WriteStatus::damaged:
    case WriteStatus::readError:
    case WriteStatus::writeError: break;
  }
  return DosFault::ReadError;
}

fat::DosStamp now() { return fat_disk::stampOf(host::localTimeNow()); }

}  // namespace

DosFault FatWritableDirectory::findEntry(std::string_view name, fat::Entry& entry) {
  const fat::Status status = volume_.find(dirs_, name, entry);
  if (status != fat::Status::ok) return faultOf(status);
  return isVisible(entry) ? DosFault::None : DosFault::FileNotFound;
}

DosFault FatWritableDirectory::list(std::vector<DosEntry>& entries) {
  entries.clear();
  std::vector<fat::Entry> listed;
  if (const fat::Status status = volume_.list(dirs_, listed); status != fat::Status::ok) return faultOf(status);
  for (const fat::Entry& e : listed)
    if (isVisible(e)) entries.push_back(DosEntry{e.name, e.name, e.isDirectory()});
  return DosFault::None;
}

DosFault FatWritableDirectory::find(std::string_view name, DosEntry& entry) {
  fat::Entry e;
  if (const DosFault fault = findEntry(name, e); fault != DosFault::None) return fault;
  entry = DosEntry{e.name, e.name, e.isDirectory()};
  return DosFault::None;
}

DosFault FatWritableDirectory::readFile(const DosEntry& file, const ByteSink& sink) {
  fat::Entry e;
  if (const DosFault fault = findEntry(file.dosName, e); fault != DosFault::None) return fault;
  if (e.isDirectory()) return DosFault::FileNotFound;
  return faultOf(volume_.readFile(e, sink));
}

std::optional<host::LocalTime> FatWritableDirectory::modified(const DosEntry& file) {
  fat::Entry e;
  if (findEntry(file.dosName, e) != DosFault::None) return std::nullopt;
  return fat_disk::localTimeOf(e);
}

std::string FatWritableDirectory::contentToken(const DosEntry& file) {
  fat::Entry e;
  if (findEntry(file.dosName, e) != DosFault::None || e.isDirectory()) return {};
  // A cluster given out again is given out later: its file is another.
  return std::to_string(e.firstCluster) + "/" + std::to_string(writer_.allocationOf(e.firstCluster)) + "/" +
         std::to_string(e.size) + "/" + std::to_string(e.date) + "/" + std::to_string(e.time);
}

DosFault FatWritableDirectory::makeDirectory(std::string_view name) {
  const WriteStatus status = writer_.commit(fat::Change::makeDirectory(dirs_, std::string(name), now()));
  return status == WriteStatus::ok ? DosFault::None : DosFault::CannotCreate;
}

DosFault FatWritableDirectory::removeDirectory(std::string_view name) {
  fat::Entry e;
  if (findEntry(name, e) != DosFault::None || !e.isDirectory()) return DosFault::PathNotFound;
  switch (writer_.commit(fat::Change::removeDirectory(dirs_, std::string(name)))) {
    case WriteStatus::ok: return DosFault::None;
    case WriteStatus::notFound: return DosFault::PathNotFound;
    default: return DosFault::AccessDenied;
  }
}

DosFault FatWritableDirectory::deleteFiles(std::string_view pattern) {
  std::vector<DosEntry> entries;
  if (const DosFault fault = list(entries); fault != DosFault::None) return fault;
  std::vector<fat::Change> changes;
  for (const DosEntry& e : entries)
    if (!e.directory && dosNameMatches(pattern, e.dosName))
      changes.push_back(fat::Change::deleteFile(dirs_, e.dosName));
  if (changes.empty()) return DosFault::FileNotFound;
  // All in one commit: one flush before their clusters are freed.
  writer_.commit(changes);
  DosFault result = DosFault::None;
  for (const fat::Change& c : changes) {
    if (c.status == WriteStatus::ok) continue;
    const DosFault fault = faultOfWrite(c.status);
    if (result == DosFault::None || fault == DosFault::ReadError) result = fault;
  }
  return result;
}

CopyEnd FatWritableDirectory::prepare(std::string_view name, DiskDirectory& from, const DosEntry& file,
                                      std::vector<fat::Change>& changes) {
  const auto* other = dynamic_cast<const FatWritableDirectory*>(&from);
  if (other && &other->volume_ == &volume_ && other->dirs_ == dirs_ && file.dosName == name)
    return {DosFault::SameFile, false};
  // What the name holds now decides before a byte is read: a directory or
  // an entry DOS does not see is not replaced, a read-only file neither.
  fat::Entry existing;
  const fat::Status found = volume_.find(dirs_, name, existing);
  if (found == fat::Status::ok) {
    if (!isVisible(existing) || existing.isDirectory()) return {DosFault::CannotCreate, false};
    if (existing.isReadOnly()) return {DosFault::AccessDenied, false};
  } else if (found != fat::Status::notFound) {
    return {faultOf(found), false};
  }
  // A copy keeps its source's time, as COPY keeps it.
  const std::optional<host::LocalTime> written = from.modified(file);
  const fat::DosStamp stamp = written ? fat_disk::stampOf(*written) : now();
  fat::FileData data = writer_.newFile();
  const DosFault read =
      from.readFile(file, [&](std::span<const std::uint8_t> chunk) { return data.write(chunk) == WriteStatus::ok; });
  if (data.status() != WriteStatus::ok) return {faultOfWrite(data.status()), false};
  if (read != DosFault::None) return {read, true};
  changes.push_back(fat::Change::putFile(dirs_, std::string(name), std::move(data), stamp));
  return {};
}

CopyEnd FatWritableDirectory::copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) {
  std::vector<fat::Change> changes;
  if (const CopyEnd end = prepare(name, from, file, changes); !end.ok()) return end;
  writer_.commit(changes);
  return {faultOfWrite(changes.front().status), false};
}

std::vector<CopyEnd> FatWritableDirectory::copyInAll(DiskDirectory& from, std::span<const DosEntry> files) {
  std::vector<CopyEnd> ends(files.size());
  std::vector<fat::Change> changes;
  std::vector<std::size_t> whose;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ends[i] = prepare(files[i].dosName, from, files[i], changes);
    if (ends[i].ok()) whose.push_back(i);
  }
  writer_.commit(changes);
  for (std::size_t c = 0; c < changes.size(); ++c) ends[whose[c]] = {faultOfWrite(changes[c].status), false};
  return ends;
}

}  // namespace qv
