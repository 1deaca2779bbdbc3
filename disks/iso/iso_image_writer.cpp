#include "disks/iso/iso_image_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "disks/iso/iso_fields.h"
#include "disks/iso/iso_names.h"

namespace qv::iso {
namespace {

constexpr std::uint32_t kBlock = 2048;
constexpr std::size_t kMaxFolderDepth = 7;  // with the root, the eight levels a volume may have
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFF;
constexpr std::size_t kDotRecordBytes = 34;

std::uint32_t blocksFor(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + kBlock - 1) / kBlock); }

std::size_t recordBytes(std::size_t identifierLength) {
  return rec::fixedBytes + identifierLength + (identifierLength % 2 == 0 ? 1 : 0);
}
std::size_t pathRecordBytes(std::size_t identifierLength) { return 8 + identifierLength + (identifierLength & 1); }

struct Child {
  std::string identifier;
  std::size_t directory = 0;  // its index in Layout::directories, for a folder
  const ImageFile* file = nullptr;
};

struct Folder {
  std::string name;  // empty for the root
  std::size_t parent = 0;
  std::vector<Child> children;
  std::uint32_t block = 0;
  std::uint32_t bytes = 0;
};

// Where everything lies: the directories in the order of the path table
// (by level, then parent, then name), the files after them.
struct Layout {
  ImagePlan plan;
  std::vector<Folder> directories;
  std::vector<std::size_t> order;  // indices into `directories`, path table order
  std::map<const ImageFile*, std::uint32_t> fileBlocks;
  std::vector<const ImageFile*> fileOrder;
  std::uint32_t pathTableBytes = 0;
  std::uint32_t pathTableL = 0, pathTableM = 0;
  std::uint32_t headerBlocks = 0;  // up to the first file
  std::uint32_t totalBlocks = 0;
};

bool isVolumeCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' '; }

Layout fail(BuildError error, std::string detail) {
  Layout layout;
  layout.plan.error = error;
  layout.plan.detail = std::move(detail);
  return layout;
}

std::string shownPath(const std::vector<std::string>& folder, const std::string& name) {
  std::string path;
  for (const std::string& f : folder) path += "\\" + f;
  return path + "\\" + name;
}

Layout plan(const ImageSpec& spec) {
  if (spec.volumeId.size() > 32 || !std::all_of(spec.volumeId.begin(), spec.volumeId.end(), isVolumeCharacter))
    return fail(BuildError::badVolumeId, spec.volumeId);
  Layout layout;
  layout.directories.push_back(Folder{});
  // Each directory's entries by DOS name, to find a clash of a file and a
  // folder of one name as well.
  std::vector<std::map<std::string, bool>> names(1);
  std::optional<Layout> failed;
  const auto folderOf = [&](const std::vector<std::string>& path) -> std::optional<std::size_t> {
    if (path.size() > kMaxFolderDepth) {
      failed = fail(BuildError::badName, shownPath(path, ""));
      return std::nullopt;
    }
    std::size_t at = 0;
    std::vector<std::string> walked;
    for (const std::string& name : path) {
      walked.push_back(name);
      if (!isLevel1Name(name, true)) {
        failed = fail(BuildError::badName, shownPath({walked.begin(), walked.end() - 1}, name));
        return std::nullopt;
      }
      auto known = names[at].find(name);
      if (known != names[at].end() && !known->second) {
        failed = fail(BuildError::duplicateName, shownPath({walked.begin(), walked.end() - 1}, name));
        return std::nullopt;
      }
      if (known == names[at].end()) {
        names[at].emplace(name, true);
        layout.directories.push_back(Folder{name, at, {}, 0, 0});
        names.emplace_back();
        layout.directories[at].children.push_back(Child{name, layout.directories.size() - 1, nullptr});
        at = layout.directories.size() - 1;
        continue;
      }
      const auto child = std::find_if(layout.directories[at].children.begin(), layout.directories[at].children.end(),
                                      [&](const Child& c) { return !c.file && c.identifier == name; });
      at = child->directory;
    }
    return at;
  };
  for (const auto& folder : spec.folders)
    if (!folderOf(folder)) return *failed;
  for (const ImageFile& file : spec.files) {
    const std::optional<std::size_t> at = folderOf(file.folder);
    if (!at) return *failed;
    if (!isLevel1Name(file.name, false)) return fail(BuildError::badName, shownPath(file.folder, file.name));
    if (file.size > kMaxFileSize) return fail(BuildError::tooLarge, shownPath(file.folder, file.name));
    std::string dosName = file.name;
    if (!dosName.empty() && dosName.back() == '.') dosName.pop_back();
    if (!names[*at].emplace(dosName, false).second)
      return fail(BuildError::duplicateName, shownPath(file.folder, file.name));
    layout.directories[*at].children.push_back(Child{identifierOf(dosName, false), 0, &file});
  }

  // The path table's order: breadth first, each directory's folders by name.
  for (Folder& folder : layout.directories)
    std::stable_sort(folder.children.begin(), folder.children.end(),
                     [](const Child& a, const Child& b) { return identifierBefore(a.identifier, b.identifier); });
  layout.order.push_back(0);
  for (std::size_t i = 0; i < layout.order.size(); ++i)
    for (const Child& c : layout.directories[layout.order[i]].children)
      if (!c.file) layout.order.push_back(c.directory);

  std::uint64_t pathBytes = 0;
  for (std::size_t index : layout.order)
    pathBytes += pathRecordBytes(index == 0 ? 1 : layout.directories[index].name.size());
  layout.pathTableBytes = static_cast<std::uint32_t>(pathBytes);
  std::uint32_t next = kFirstDescriptor + 2;  // the primary descriptor and the terminator
  layout.pathTableL = next;
  next += blocksFor(pathBytes);
  layout.pathTableM = next;
  next += blocksFor(pathBytes);
  for (std::size_t index : layout.order) {
    Folder& folder = layout.directories[index];
    // Records never cross the end of a block.
    std::uint64_t bytes = 2 * kDotRecordBytes;
    for (const Child& c : folder.children) {
      const std::size_t length = recordBytes(c.identifier.size());
      if (bytes % kBlock + length > kBlock) bytes += kBlock - bytes % kBlock;
      bytes += length;
    }
    folder.bytes = blocksFor(bytes) * kBlock;
    folder.block = next;
    next += blocksFor(bytes);
  }
  layout.headerBlocks = next;
  std::uint64_t total = next;
  for (std::size_t index : layout.order) {
    for (const Child& c : layout.directories[index].children) {
      if (!c.file) continue;
      layout.fileBlocks[c.file] = static_cast<std::uint32_t>(total);
      layout.fileOrder.push_back(c.file);
      total += blocksFor(c.file->size);
    }
  }
  if (total > 0xFFFFFFFF) return fail(BuildError::tooLarge, "");
  layout.totalBlocks = static_cast<std::uint32_t>(total);
  layout.plan.imageBytes = total * kBlock;
  return layout;
}

void putRecordedTime(std::span<std::uint8_t> at, const ImageTime& t) {
  at[0] = static_cast<std::uint8_t>(std::clamp(t.year - 1900, 0, 255));
  at[1] = static_cast<std::uint8_t>(t.month);
  at[2] = static_cast<std::uint8_t>(t.day);
  at[3] = static_cast<std::uint8_t>(t.hour);
  at[4] = static_cast<std::uint8_t>(t.minute);
  at[5] = static_cast<std::uint8_t>(t.second);
  at[6] = 0;  // Greenwich
}

// A directory record at the start of `at`; its length.
std::size_t putRecord(std::span<std::uint8_t> at, std::string_view identifier, std::uint32_t block, std::uint32_t bytes,
                      bool directory, const ImageTime& time) {
  const std::size_t length = recordBytes(identifier.size());
  at[rec::length] = static_cast<std::uint8_t>(length);
  putBoth32(at, rec::extent, block);
  putBoth32(at, rec::dataLength, bytes);
  putRecordedTime(at.subspan(rec::recorded, 7), time);
  at[rec::flags] = directory ? flag::directory : 0;
  putBoth16(at, rec::volumeSequence, 1);
  at[rec::nameLength] = static_cast<std::uint8_t>(identifier.size());
  std::memcpy(at.data() + rec::name, identifier.data(), identifier.size());
  return length;
}

void putText(std::span<std::uint8_t> at, std::size_t length, std::string_view text) {
  std::memset(at.data(), ' ', length);
  std::memcpy(at.data(), text.data(), std::min(length, text.size()));
}

void putDescriptorTime(std::span<std::uint8_t> at, const ImageTime* t) {
  char digits[17] = "0000000000000000";
  if (t)
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", t->year, t->month, t->day, t->hour, t->minute,
                  t->second);
  std::memcpy(at.data(), digits, 16);
  at[16] = 0;
}

// Everything before the first file: the system area, the descriptors, the
// path tables and the directories.
std::vector<std::uint8_t> header(const ImageSpec& spec, const Layout& layout) {
  std::vector<std::uint8_t> bytes(std::size_t{layout.headerBlocks} * kBlock);
  const std::span<std::uint8_t> all(bytes);
  const Folder& root = layout.directories[0];

  const std::span<std::uint8_t> pvd = all.subspan(kFirstDescriptor * kBlock, kBlock);
  pvd[0] = kPrimaryDescriptor;
  std::memcpy(pvd.data() + 1, "CD001", 5);
  pvd[6] = 1;
  putText(pvd.subspan(8), 32, "");
  putText(pvd.subspan(pvd::volumeId), 32, spec.volumeId);
  putBoth32(pvd, pvd::volumeBlocks, layout.totalBlocks);
  putBoth16(pvd, 120, 1);  // volume set size
  putBoth16(pvd, 124, 1);  // volume sequence number
  putBoth16(pvd, pvd::blockSize, kBlock);
  putBoth32(pvd, pvd::pathTableBytes, layout.pathTableBytes);
  putLe32(pvd, pvd::pathTableL, layout.pathTableL);
  putBe32(pvd, pvd::pathTableM, layout.pathTableM);
  putRecord(pvd.subspan(pvd::rootRecord), std::string_view("\0", 1), root.block, root.bytes, true, spec.time);
  // Volume set, publisher, preparer, application and the three file names.
  putText(pvd.subspan(190), 4 * 128 + 3 * 37, "");
  putDescriptorTime(pvd.subspan(813), &spec.time);  // created
  putDescriptorTime(pvd.subspan(830), &spec.time);  // modified
  putDescriptorTime(pvd.subspan(847), nullptr);     // never expires
  putDescriptorTime(pvd.subspan(864), nullptr);     // effective at once
  pvd[881] = 1;                                     // the file structure's version

  const std::span<std::uint8_t> terminator = all.subspan((kFirstDescriptor + 1) * kBlock, kBlock);
  terminator[0] = kTerminator;
  std::memcpy(terminator.data() + 1, "CD001", 5);
  terminator[6] = 1;

  // The path tables, little- and big-endian; a directory's number is its
  // place in the order, its parent's number the parent's place.
  std::vector<std::uint16_t> number(layout.directories.size());
  for (std::size_t i = 0; i < layout.order.size(); ++i) number[layout.order[i]] = static_cast<std::uint16_t>(i + 1);
  std::size_t at = 0;
  for (std::size_t index : layout.order) {
    const Folder& folder = layout.directories[index];
    const std::string identifier = index == 0 ? std::string(1, '\0') : folder.name;
    const std::uint16_t parent = index == 0 ? 1 : number[folder.parent];
    std::span<std::uint8_t> l = all.subspan(std::size_t{layout.pathTableL} * kBlock + at);
    std::span<std::uint8_t> m = all.subspan(std::size_t{layout.pathTableM} * kBlock + at);
    for (std::span<std::uint8_t> record : {l, m}) {
      record[0] = static_cast<std::uint8_t>(identifier.size());
      std::memcpy(record.data() + 8, identifier.data(), identifier.size());
    }
    putLe32(l, 2, folder.block);
    putLe16(l, 6, parent);
    putBe32(m, 2, folder.block);
    putBe16(m, 6, parent);
    at += pathRecordBytes(identifier.size());
  }

  for (std::size_t index : layout.order) {
    const Folder& folder = layout.directories[index];
    const Folder& parent = layout.directories[folder.parent];
    std::span<std::uint8_t> dir = all.subspan(std::size_t{folder.block} * kBlock, folder.bytes);
    std::size_t used = putRecord(dir, std::string_view("\0", 1), folder.block, folder.bytes, true, spec.time);
    used += putRecord(dir.subspan(used), std::string_view("\1", 1), parent.block, parent.bytes, true, spec.time);
    for (const Child& c : folder.children) {
      const std::size_t length = recordBytes(c.identifier.size());
      if (used % kBlock + length > kBlock) used += kBlock - used % kBlock;
      if (c.file) {
        used += putRecord(dir.subspan(used), c.identifier, layout.fileBlocks.at(c.file),
                          static_cast<std::uint32_t>(c.file->size), false, spec.time);
      } else {
        const Folder& sub = layout.directories[c.directory];
        used += putRecord(dir.subspan(used), c.identifier, sub.block, sub.bytes, true, spec.time);
      }
    }
  }
  return bytes;
}

}  // namespace

ImageFile imageFileOf(std::vector<std::string> folder, std::string name, std::vector<std::uint8_t> bytes) {
  ImageFile file;
  file.folder = std::move(folder);
  file.name = std::move(name);
  file.size = bytes.size();
  file.fill = [data = std::move(bytes)](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset > data.size() || into.size() > data.size() - offset) return false;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  };
  return file;
}

ImagePlan planImage(const ImageSpec& spec) { return plan(spec).plan; }

ImagePlan writeImage(const ImageSpec& spec, const std::function<bool(std::span<const std::uint8_t>)>& write) {
  const Layout layout = plan(spec);
  ImagePlan result = layout.plan;
  if (result.error != BuildError::none) return result;
  const auto failWith = [&](BuildError error, std::string detail) {
    result.error = error;
    result.detail = std::move(detail);
    return result;
  };
  if (!write(header(spec, layout))) return failWith(BuildError::writeFailed, "");
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (const ImageFile* file : layout.fileOrder) {
    for (std::uint64_t done = 0; done < file->size;) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(file->size - done, buffer.size()));
      const std::span<std::uint8_t> into(buffer.data(), piece);
      if (!file->fill || !file->fill(done, into))
        return failWith(BuildError::fillFailed, shownPath(file->folder, file->name));
      done += piece;
      // The last block of the file is filled up with zeros.
      std::size_t padded = piece;
      if (done == file->size && piece % kBlock != 0) {
        padded = piece + (kBlock - piece % kBlock);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(piece),
                  buffer.begin() + static_cast<std::ptrdiff_t>(padded), 0);
      }
      if (!write(std::span<const std::uint8_t>(buffer.data(), padded))) return failWith(BuildError::writeFailed, "");
    }
  }
  return result;
}

BuiltImage buildImage(const ImageSpec& spec) {
  BuiltImage built;
  built.plan = writeImage(spec, [&](std::span<const std::uint8_t> piece) {
    built.bytes.insert(built.bytes.end(), piece.begin(), piece.end());
    return true;
  });
  if (built.plan.error != BuildError::none) built.bytes.clear();
  return built;
}

}  // namespace qv::iso
