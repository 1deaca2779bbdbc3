#include "disks/iso/iso_volume.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "disks/iso/iso_fields.h"
#include "disks/iso/iso_names.h"

namespace qv::iso {
namespace {

// The largest piece read from the source at once.
constexpr std::uint64_t kReadPiece = 64 * 1024;
// Volume descriptors looked at before the primary one must have come: real
// images have a boot record, a Joliet descriptor or two before it, if any.
constexpr std::uint64_t kMaxDescriptors = 64;

bool hasStandardIdentifier(std::span<const std::uint8_t> descriptor) {
  return std::memcmp(descriptor.data() + 1, "CD001", 5) == 0 && descriptor[6] == 1;
}

std::string upperCased(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

RecordedTime recordedTimeOf(std::span<const std::uint8_t> b) {
  RecordedTime t;
  t.year = 1900 + b[0];
  t.month = b[1];
  t.day = b[2];
  t.hour = b[3];
  t.minute = b[4];
  t.second = b[5];
  return t;
}

// One directory record, `raw` holding exactly its bytes; its data in the
// image is not looked at here.
Status parseRecord(std::span<const std::uint8_t> raw, std::uint32_t blockSize, Entry& entry) {
  if (raw.size() < rec::fixedBytes + 1) return Status::damaged;
  const std::size_t nameLength = raw[rec::nameLength];
  if (nameLength == 0 || rec::fixedBytes + nameLength > raw.size()) return Status::damaged;
  const std::span<const std::uint8_t> identifier = raw.subspan(rec::name, nameLength);
  const std::uint8_t flags = raw[rec::flags];
  entry.identifier.assign(reinterpret_cast<const char*>(identifier.data()), identifier.size());
  entry.name = dosNameOf(identifier);
  entry.directory = (flags & flag::directory) != 0;
  entry.hidden = (flags & flag::hidden) != 0;
  entry.interleaved = raw[rec::unitSize] != 0 || raw[rec::interleaveGap] != 0;
  entry.recorded = recordedTimeOf(raw.subspan(rec::recorded, 7));
  entry.block = le32(raw, rec::extent);
  // The data follows the extended attribute record, if there is one.
  const std::uint64_t offset = (std::uint64_t{entry.block} + raw[rec::extendedLength]) * blockSize;
  entry.size = le32(raw, rec::dataLength);
  entry.extents.assign(1, Extent{offset, entry.size});
  return Status::ok;
}

}  // namespace

std::string_view statusText(Status status) {
  switch (status) {
    case Status::ok: return "ok";
    case Status::notIso: return "not an ISO 9660 volume";
    case Status::damaged: return "damaged";
    case Status::readError: return "read error";
    case Status::notFound: return "not found";
    case Status::pathNotFound: return "path not found";
    case Status::notDirectory: return "not a directory";
    case Status::isDirectory: return "is a directory";
    case Status::stopped: return "stopped";
  }
  return "unknown";
}

bool isIso9660(ByteSource& source) {
  std::array<std::uint8_t, 7> head{};
  const std::uint64_t at = kFirstDescriptor * kDescriptorBytes;
  if (source.size() < at + kDescriptorBytes || !source.readAt(at, head)) return false;
  return hasStandardIdentifier(head);
}

Volume::Opened Volume::open(ByteSource& source) {
  Opened result;
  const std::uint64_t size = source.size();
  if (!isIso9660(source)) {
    // A source that cannot be read at all is no answer about its content.
    std::array<std::uint8_t, 1> probe{};
    if (size >= (kFirstDescriptor + 1) * kDescriptorBytes && !source.readAt(kFirstDescriptor * kDescriptorBytes, probe))
      result.status = Status::readError;
    return result;
  }
  result.status = Status::damaged;

  // The descriptors up to the primary one, each of them sound.
  std::vector<std::uint8_t> descriptor(kDescriptorBytes);
  for (std::uint64_t n = 0;; ++n) {
    const std::uint64_t at = (kFirstDescriptor + n) * kDescriptorBytes;
    if (n == kMaxDescriptors || at + kDescriptorBytes > size) return result;
    if (!source.readAt(at, descriptor)) {
      result.status = Status::readError;
      return result;
    }
    if (!hasStandardIdentifier(descriptor)) return result;
    if (descriptor[0] == kPrimaryDescriptor) break;
    if (descriptor[0] == kTerminator) return result;  // the set ends with no primary descriptor
  }

  Volume volume(source);
  volume.blockSize_ = le16(descriptor, pvd::blockSize);
  if (volume.blockSize_ != 512 && volume.blockSize_ != 1024 && volume.blockSize_ != 2048) return result;
  volume.volumeBlocks_ = le32(descriptor, pvd::volumeBlocks);
  volume.limit_ = std::min<std::uint64_t>(size, std::uint64_t{volume.volumeBlocks_} * volume.blockSize_);
  std::string label(reinterpret_cast<const char*>(descriptor.data() + pvd::volumeId), 32);
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  volume.label_ = std::move(label);

  const std::span<const std::uint8_t> rootRecord =
      std::span<const std::uint8_t>(descriptor).subspan(pvd::rootRecord, 34);
  if (rootRecord[rec::length] < 34 || parseRecord(rootRecord, volume.blockSize_, volume.root_) != Status::ok ||
      !volume.root_.directory)
    return result;
  if (const Status s = volume.readPathTable(le32(descriptor, pvd::pathTableL), le32(descriptor, pvd::pathTableBytes));
      s != Status::ok) {
    result.status = s;
    return result;
  }
  if (volume.pathTable_.front().block != volume.root_.block) return result;
  const Directory* root = nullptr;
  if (const Status s = volume.directoryAt(volume.root_, 1, root); s != Status::ok) {
    result.status = s;
    return result;
  }
  result.status = Status::ok;
  result.volume.emplace(std::move(volume));
  return result;
}

bool Volume::inVolume(std::uint64_t offset, std::uint64_t length) const {
  return offset <= limit_ && length <= limit_ - offset;
}

// The path table (the little-endian one, as a PC reads it): every
// directory once, the root first, each after its parent. A table that is
// cut short, leaves the image, names a parent that does not come before
// its child, or names one extent or one child twice, lies.
Status Volume::readPathTable(std::uint32_t block, std::uint32_t bytes) {
  const std::uint64_t offset = std::uint64_t{block} * blockSize_;
  if (bytes < 10 || !inVolume(offset, bytes)) return Status::damaged;
  std::vector<std::uint8_t> table(bytes);
  if (!source_->readAt(offset, table)) return Status::readError;
  std::set<std::uint32_t> blocks;
  for (std::size_t at = 0; at < table.size();) {
    if (table.size() - at < 8) return Status::damaged;
    const std::size_t nameLength = table[at];
    if (nameLength == 0 || table.size() - at - 8 < nameLength) return Status::damaged;
    PathRecord record;
    record.block = le32(table, at + 2);
    record.parent = le16(table, at + 6);
    record.identifier.assign(reinterpret_cast<const char*>(table.data() + at + 8), nameLength);
    const auto index = static_cast<std::uint32_t>(pathTable_.size() + 1);
    if (index == 1) {
      if (record.parent != 1 || record.identifier != std::string(1, '\0')) return Status::damaged;
    } else if (record.parent < 1 || record.parent >= index) {
      return Status::damaged;
    }
    // A directory past the end of the volume is a lie; one past the end of
    // a truncated image is found when it is read.
    if (record.block >= volumeBlocks_ || !blocks.insert(record.block).second) return Status::damaged;
    if (index > 1 && !pathIndex_.emplace(std::pair(record.parent, record.identifier), index).second)
      return Status::damaged;
    pathTable_.push_back(std::move(record));
    at += 8 + nameLength + (nameLength & 1);
  }
  return Status::ok;
}

// The records of a directory whose bytes lie at `offset` of the image. A
// record ends in the logical sector (2048 bytes) it begins in, whatever
// the size of the volume's blocks.
Status Volume::parseDirectory(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                              std::vector<Entry>& entries) const {
  entries.clear();
  std::set<std::string> seen;
  std::optional<Entry> pending;  // a file of several extents so far
  for (std::size_t at = 0; at < bytes.size();) {
    const std::uint64_t nextSector = ((offset + at) / kDescriptorBytes + 1) * kDescriptorBytes;
    const std::size_t sectorEnd = static_cast<std::size_t>(std::min<std::uint64_t>(nextSector - offset, bytes.size()));
    const std::size_t length = bytes[at];
    // A zero length: the rest of the sector is padding.
    if (length == 0) {
      at = sectorEnd;
      continue;
    }
    // A record never crosses the end of its sector (or of its directory).
    if (length > sectorEnd - at) return Status::damaged;
    Entry entry;
    if (const Status s = parseRecord(bytes.subspan(at, length), blockSize_, entry); s != Status::ok) return s;
    const std::uint8_t flags = bytes[at + rec::flags];
    at += length;
    if (pending) {
      // The next record of a file of several extents: the same file.
      if (entry.identifier != pending->identifier || entry.directory) return Status::damaged;
      pending->extents.push_back(entry.extents.front());
      pending->size += entry.size;
      pending->interleaved = pending->interleaved || entry.interleaved;
      if (flags & flag::multiExtent) continue;
      entry = std::move(*pending);
      pending.reset();
    } else if (flags & flag::multiExtent) {
      if (entry.directory) return Status::damaged;
      pending = std::move(entry);
      continue;
    }
    if (isDotIdentifier({reinterpret_cast<const std::uint8_t*>(entry.identifier.data()), entry.identifier.size()}))
      continue;
    if ((flags & flag::associated) || entry.name.empty()) continue;
    if (!seen.insert(entry.name).second) continue;
    entries.push_back(std::move(entry));
  }
  if (pending) return Status::damaged;  // the directory ends inside a file's records
  return Status::ok;
}

// The directory `record` leads to, read once and kept; `pathIndex` is its
// number in the path table.
Status Volume::directoryAt(const Entry& record, std::uint32_t pathIndex, const Directory*& out) {
  if (auto known = directories_.find(record.block); known != directories_.end()) {
    if (known->second->pathIndex != pathIndex) return Status::damaged;
    out = known->second.get();
    return Status::ok;
  }
  if (record.interleaved || record.extents.size() != 1) return Status::damaged;
  const Extent& extent = record.extents.front();
  if (!inVolume(extent.offset, extent.bytes)) return Status::damaged;
  std::vector<std::uint8_t> bytes(extent.bytes);
  if (!source_->readAt(extent.offset, bytes)) return Status::readError;
  auto directory = std::make_shared<Directory>();
  directory->pathIndex = pathIndex;
  if (const Status s = parseDirectory(bytes, extent.offset, directory->entries); s != Status::ok) return s;
  out = directory.get();
  directories_.emplace(record.block, std::move(directory));
  return Status::ok;
}

Status Volume::resolve(DirPath directory, const Directory*& out) {
  const Directory* current = nullptr;
  if (const Status s = directoryAt(root_, 1, current); s != Status::ok) return s;
  std::set<std::uint32_t> above{root_.block};
  for (const std::string& folder : directory) {
    const std::string wanted = upperCased(folder);
    const auto found = std::find_if(current->entries.begin(), current->entries.end(),
                                    [&](const Entry& e) { return e.name == wanted; });
    if (found == current->entries.end()) return Status::pathNotFound;
    if (!found->directory) return Status::notDirectory;
    // A directory that is one of its own ancestors, or that the path table
    // does not know where the directories put it, is a lie of the disk.
    if (!above.insert(found->block).second) return Status::damaged;
    const auto index = pathIndex_.find(std::pair(current->pathIndex, found->identifier));
    if (index == pathIndex_.end() || pathTable_[index->second - 1].block != found->block) return Status::damaged;
    if (const Status s = directoryAt(*found, index->second, current); s != Status::ok) return s;
  }
  out = current;
  return Status::ok;
}

Status Volume::list(DirPath directory, std::vector<Entry>& entries) {
  entries.clear();
  const Directory* found = nullptr;
  if (const Status s = resolve(directory, found); s != Status::ok) return s;
  entries = found->entries;
  return Status::ok;
}

Status Volume::find(DirPath directory, std::string_view name, Entry& entry) {
  const Directory* found = nullptr;
  if (const Status s = resolve(directory, found); s != Status::ok) return s;
  const std::string wanted = upperCased(name);
  const auto match =
      std::find_if(found->entries.begin(), found->entries.end(), [&](const Entry& e) { return e.name == wanted; });
  if (match == found->entries.end()) return Status::notFound;
  entry = *match;
  return Status::ok;
}

Status Volume::readFile(DirPath directory, std::string_view name, const ChunkSink& sink) {
  Entry entry;
  if (const Status s = find(directory, name, entry); s != Status::ok) return s;
  return readFile(entry, sink);
}

Status Volume::readFile(const Entry& entry, const ChunkSink& sink) {
  if (entry.directory) return Status::isDirectory;
  if (entry.interleaved) return Status::damaged;
  // Each extent lies in the volume, and all of them together are no more
  // than it holds: a file of many extents over the same bytes lies.
  std::uint64_t total = 0;
  for (const Extent& extent : entry.extents) {
    if (!inVolume(extent.offset, extent.bytes)) return Status::damaged;
    total += extent.bytes;
    if (total > limit_) return Status::damaged;
  }
  std::vector<std::uint8_t> buffer;
  for (const Extent& extent : entry.extents) {
    for (std::uint64_t done = 0; done < extent.bytes;) {
      const std::uint64_t piece = std::min(extent.bytes - done, kReadPiece);
      buffer.resize(piece);
      if (!source_->readAt(extent.offset + done, buffer)) return Status::readError;
      if (!sink(buffer)) return Status::stopped;
      done += piece;
    }
  }
  return Status::ok;
}

}  // namespace qv::iso
