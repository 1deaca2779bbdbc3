#include "disks/fat/fat_image_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "disks/fat/fat_bytes.h"
#include "disks/fat/fat_entries.h"
#include "disks/fat/fat_names.h"

namespace qv::fat {
namespace {

// The boot program, placed after the extended parameter block at 0x3E: it
// prints the message that follows it through the BIOS, waits for a key and
// asks the BIOS to start from the next disk.
//   cli; xor ax,ax; mov ds,ax; mov ss,ax; mov sp,7C00h; sti
//   mov si,7C61h; cld
//   next: lodsb; test al,al; jz wait; mov ah,0Eh; mov bx,7; int 10h; jmp next
//   wait: xor ah,ah; int 16h; int 19h
constexpr std::array<std::uint8_t, 35> kBootCode{0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB, 0xBE,
                                                 0x61, 0x7C, 0xFC, 0xAC, 0x84, 0xC0, 0x74, 0x09, 0xB4, 0x0E, 0xBB, 0x07,
                                                 0x00, 0xCD, 0x10, 0xEB, 0xF2, 0x30, 0xE4, 0xCD, 0x16, 0xCD, 0x19};
constexpr std::size_t kBootCodeAt = 0x3E;
// The program's mov si takes the address of the message that follows it.
static_assert(kBootCode[12] + (kBootCode[13] << 8) == 0x7C00 + kBootCodeAt + kBootCode.size());
constexpr std::string_view kBootMessage =
    "\r\nThis is not a bootable disk. Insert a system disk and press any key to try again.\r\n";

struct Node {
  StoredName stored{};
  bool folder = true;
  std::size_t parent = 0;
  const ImageFile* file = nullptr;
  std::vector<std::size_t> children;
  std::uint32_t firstCluster = 0;
  std::uint32_t clusters = 0;
};

class Tree {
 public:
  Tree() : nodes_(1) {}

  // The folder at `path`, made (with its parents) when missing.
  std::optional<std::size_t> folder(const std::vector<std::string>& path, ImagePlan& plan) {
    std::size_t at = 0;
    for (const std::string& name : path) {
      const std::optional<std::size_t> next = child(at, name, true, nullptr, plan);
      if (!next) return std::nullopt;
      at = *next;
    }
    return at;
  }

  bool file(const ImageFile& file, ImagePlan& plan) {
    const std::optional<std::size_t> in = folder(file.folder, plan);
    return in && child(*in, file.name, false, &file, plan);
  }

  std::vector<Node>& nodes() { return nodes_; }

 private:
  std::optional<std::size_t> child(std::size_t parent, const std::string& name, bool folder, const ImageFile* file,
                                   ImagePlan& plan) {
    const std::optional<StoredName> stored = storedNameFor(name);
    if (!stored || !isStorableName(*stored) || name != displayName(*stored)) {
      plan.error = BuildError::badName;
      plan.detail = name;
      return std::nullopt;
    }
    for (std::size_t c : nodes_[parent].children) {
      if (nodes_[c].stored != *stored) continue;
      if (folder && nodes_[c].folder) return c;
      plan.error = BuildError::duplicateName;
      plan.detail = name;
      return std::nullopt;
    }
    Node node;
    node.stored = *stored;
    node.folder = folder;
    node.parent = parent;
    node.file = file;
    nodes_.push_back(std::move(node));
    nodes_[parent].children.push_back(nodes_.size() - 1);
    return nodes_.size() - 1;
  }

  std::vector<Node> nodes_;
};

std::uint64_t clustersFor(std::uint64_t bytes, std::uint32_t clusterBytes) {
  return (bytes + clusterBytes - 1) / clusterBytes;
}

// Lays out the tree: the folders' clusters first, then the files', in the
// order they were described.
ImagePlan layOut(const ImageSpec& spec, Tree& tree) {
  ImagePlan plan;
  const Geometry g = disketteGeometry(spec.format);
  plan.capacityBytes = std::uint64_t{g.clusterCount()} * g.clusterBytes();
  plan.rootEntriesCapacity = g.rootEntries;
  if (spec.label && !isStorableLabel(*spec.label)) {
    plan.error = BuildError::badLabel;
    plan.detail = *spec.label;
    return plan;
  }
  for (const auto& folder : spec.folders)
    if (!tree.folder(folder, plan)) return plan;
  for (const ImageFile& file : spec.files)
    if (!tree.file(file, plan)) return plan;

  std::vector<Node>& nodes = tree.nodes();
  std::uint64_t next = 2;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      Node& n = nodes[i];
      if (n.folder != (pass == 0)) continue;
      const std::uint64_t clusters =
          n.folder ? std::max<std::uint64_t>(1, clustersFor((2 + n.children.size()) * kEntryBytes, g.clusterBytes()))
                   : clustersFor(n.file->size, g.clusterBytes());
      // Clamped: a size past the disk must not wrap the numbers.
      n.clusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(clusters, 0xFFFFFFFFu));
      n.firstCluster = clusters == 0 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFFFFFFu));
      next += clusters;
    }
  }
  plan.neededBytes = (next - 2) * g.clusterBytes();
  plan.rootEntriesNeeded = static_cast<std::uint32_t>(nodes[0].children.size() + (spec.label ? 1 : 0));
  if (plan.rootEntriesNeeded > plan.rootEntriesCapacity) {
    plan.error = BuildError::rootFull;
  } else if (plan.neededBytes > plan.capacityBytes) {
    plan.error = BuildError::diskFull;
    plan.excessBytes = plan.neededBytes - plan.capacityBytes;
  }
  return plan;
}

// A diskette entry carries the creation and access stamps too: readers
// that show those (the emulator's DIR does) see the same date.
void putDisketteEntry(std::span<std::uint8_t> at, const StoredName& name, std::uint8_t attributes, DosStamp stamp,
                      std::uint32_t cluster, std::uint32_t size) {
  putEntry(at, name, attributes, stamp, cluster, size);
  putCreationStamps(at, stamp);
}

void putFat12(std::span<std::uint8_t> fat, std::uint32_t cluster, std::uint16_t value) {
  setFatCell(fat, true, cluster, value);
}

void putBootSector(std::span<std::uint8_t> boot, const Geometry& g, const ImageSpec& spec) {
  const std::array<std::uint8_t, 3> jump{0xEB, 0x3C, 0x90};
  std::copy(jump.begin(), jump.end(), boot.begin());
  std::memcpy(&boot[3], "QVIMAGE ", 8);
  put16(boot, 0x0B, g.bytesPerSector);
  boot[0x0D] = g.sectorsPerCluster;
  put16(boot, 0x0E, g.reservedSectors);
  boot[0x10] = g.fatCount;
  put16(boot, 0x11, g.rootEntries);
  put16(boot, 0x13, static_cast<std::uint16_t>(g.totalSectors));
  boot[0x15] = g.media;
  put16(boot, 0x16, g.sectorsPerFat);
  put16(boot, 0x18, g.sectorsPerTrack);
  put16(boot, 0x1A, g.heads);
  boot[0x26] = 0x29;  // the extended block follows: serial, label, type
  put32(boot, 0x27, spec.serial);
  std::string label = spec.label.value_or("NO NAME");
  label.resize(11, ' ');
  std::memcpy(&boot[0x2B], label.data(), 11);
  std::memcpy(&boot[0x36], "FAT12   ", 8);
  std::copy(kBootCode.begin(), kBootCode.end(), boot.begin() + kBootCodeAt);
  std::memcpy(&boot[kBootCodeAt + kBootCode.size()], kBootMessage.data(), kBootMessage.size());
  boot[0x1FE] = 0x55;
  boot[0x1FF] = 0xAA;
}

}  // namespace

ImageFile imageFileOf(std::vector<std::string> folder, std::string name, std::vector<std::uint8_t> bytes) {
  ImageFile file;
  file.folder = std::move(folder);
  file.name = std::move(name);
  file.size = bytes.size();
  file.fill = [bytes = std::move(bytes)](std::span<std::uint8_t> into) {
    std::copy(bytes.begin(), bytes.end(), into.begin());
    return true;
  };
  return file;
}

ImagePlan planImage(const ImageSpec& spec) {
  Tree tree;
  return layOut(spec, tree);
}

BuiltImage buildImage(const ImageSpec& spec) {
  BuiltImage built;
  Tree tree;
  built.plan = layOut(spec, tree);
  if (built.plan.error != BuildError::none) return built;

  const Geometry g = disketteGeometry(spec.format);
  std::vector<std::uint8_t> image(g.totalBytes(), 0);
  const std::span<std::uint8_t> bytes(image);
  putBootSector(bytes.first(512), g, spec);

  const std::size_t fatBytes = std::size_t{g.sectorsPerFat} * g.bytesPerSector;
  const std::span<std::uint8_t> fat = bytes.subspan(std::size_t{g.firstFatSector()} * g.bytesPerSector, fatBytes);
  putFat12(fat, 0, static_cast<std::uint16_t>(0xF00 | g.media));
  putFat12(fat, 1, 0xFFF);
  const auto clusterAt = [&](std::uint32_t cluster) {
    return bytes.subspan((std::size_t{g.firstDataSector()} + std::size_t{cluster - 2} * g.sectorsPerCluster) *
                         g.bytesPerSector);
  };

  const std::vector<Node>& nodes = tree.nodes();
  for (const Node& n : nodes) {
    for (std::uint32_t i = 0; i < n.clusters; ++i)
      putFat12(fat, n.firstCluster + i,
               i + 1 == n.clusters ? 0xFFF : static_cast<std::uint16_t>(n.firstCluster + i + 1));
  }

  const auto putChildren = [&](const Node& dir, std::span<std::uint8_t> at) {
    for (std::size_t c : dir.children) {
      const Node& n = nodes[c];
      putDisketteEntry(at.first(kEntryBytes), n.stored, n.folder ? attr::directory : n.file->attributes, spec.stamp,
                       n.firstCluster, n.folder ? 0 : static_cast<std::uint32_t>(n.file->size));
      at = at.subspan(kEntryBytes);
    }
  };
  std::span<std::uint8_t> root = bytes.subspan(std::size_t{g.rootDirSector()} * g.bytesPerSector);
  if (spec.label) {
    StoredName label;
    label.fill(' ');
    std::copy(spec.label->begin(), spec.label->end(), label.begin());
    putDisketteEntry(root, label, attr::volumeLabel, spec.stamp, 0, 0);
    root = root.subspan(kEntryBytes);
  }
  putChildren(nodes[0], root);

  const StoredName dot = dotName();
  const StoredName dotDot = dotDotName();
  for (const Node& n : nodes) {
    if (&n == &nodes[0]) continue;
    if (n.folder) {
      std::span<std::uint8_t> at = clusterAt(n.firstCluster);
      putDisketteEntry(at, dot, attr::directory, spec.stamp, n.firstCluster, 0);
      putDisketteEntry(at.subspan(kEntryBytes), dotDot, attr::directory, spec.stamp, nodes[n.parent].firstCluster, 0);
      putChildren(n, at.subspan(2 * kEntryBytes));
    } else if (n.file->size > 0) {
      if (!n.file->fill || !n.file->fill(clusterAt(n.firstCluster).first(n.file->size))) {
        built.plan.error = BuildError::fillFailed;
        built.plan.detail = displayName(n.stored);
        return built;
      }
    }
  }
  for (std::size_t copy = 1; copy < g.fatCount; ++copy)
    std::copy(fat.begin(), fat.end(),
              bytes.subspan((std::size_t{g.firstFatSector()} + copy * g.sectorsPerFat) * g.bytesPerSector).begin());
  built.bytes = std::move(image);
  return built;
}

}  // namespace qv::fat
