#include "tools/expansion_plan.h"

#include <cstdlib>
#include <cstring>

#include "tools/entry_data.h"
#include "tools/name_parts.h"

namespace qv::tools {
namespace {

// As many links as the system follows on one path.
constexpr int kMaxLinksFollowed = 40;

bool outOfMemory(Failure& failure) {
  fail(failure, FailureKind::System, "cannot read the archive: %s", reasonFor(outOfMemoryError()));
  return false;
}

struct LinkTarget {
  const ZipEntry* entry;
  char text[4096];
  unsigned long length = 0;
};

bool collectLinkTarget(void* context, const unsigned char* data, unsigned long length, Failure& failure) {
  auto* target = static_cast<LinkTarget*>(context);
  if (target->length + length >= sizeof target->text) {
    failEntry(failure, FailureKind::Refused, *target->entry, "refused, the link's target is too long");
    return false;
  }
  std::memcpy(target->text + target->length, data, length);
  target->length += length;
  target->text[target->length] = '\0';
  return true;
}

int compareStrings(const void* a, const void* b) {
  return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

constexpr const char* kLinkOut = "refused, a link that leads outside this folder";
constexpr const char* kThroughLink = "refused, the name passes through a link";

}  // namespace

ExpansionPlan::~ExpansionPlan() {
  for (unsigned long i = 0; i < count_; ++i) {
    if (written_) std::free(written_[i]);
    if (targets_) std::free(targets_[i]);
  }
  std::free(written_);
  std::free(targets_);
  std::free(byPath_);
}

bool ExpansionPlan::make(const ZipDirectory& dir, HostFile root, Failure& failure) {
  dir_ = &dir;
  count_ = dir.count();
  names_.setRoot(root);
  written_ = static_cast<char**>(std::calloc(count_ ? count_ : 1, sizeof(char*)));
  targets_ = static_cast<char**>(std::calloc(count_ ? count_ : 1, sizeof(char*)));
  if (!written_ || !targets_) {
    count_ = 0;
    return outOfMemory(failure);
  }
  return readLinkTargets(failure) && refuseEntriesBelowLinks(failure) && spellFolders(failure) &&
         spellAsInTheDestination(failure) && checkLinks(failure);
}

bool ExpansionPlan::readLinkTargets(Failure& failure) {
  for (unsigned long i = 0; i < count_; ++i) {
    const ZipEntry& e = dir_->entry(i);
    if (e.type != EntryType::Link) continue;
    hasLinks_ = true;
    LinkTarget target{&e, {}};
    std::uint64_t offset = 0;
    if (!dir_->dataOffset(e, &offset, failure) ||
        !expandEntryData(dir_->file(), offset, e, collectLinkTarget, &target, failure)) {
      return false;
    }
    if (target.length == 0 || std::strlen(target.text) != target.length) {
      failEntry(failure, FailureKind::Refused, e, "%s", kLinkOut);
      return false;
    }
    targets_[i] = strdup(target.text);
    if (!targets_[i]) return outOfMemory(failure);
  }
  return true;
}

// An entry whose folder is one of the archive's links would be written
// through it; letter case aside, as the names go into one.
bool ExpansionPlan::refuseEntriesBelowLinks(Failure& failure) {
  if (!hasLinks_) return true;
  unsigned long links = 0;
  for (unsigned long i = 0; i < count_; ++i) links += targets_[i] ? 1 : 0;
  auto** keys = static_cast<char**>(std::calloc(links, sizeof(char*)));
  struct Free {
    char** keys;
    unsigned long count;
    ~Free() {
      for (unsigned long i = 0; keys && i < count; ++i) std::free(keys[i]);
      std::free(keys);
    }
  } free{keys, links};
  if (!keys) return outOfMemory(failure);
  char key[2 * kMaxName + 2];
  unsigned long n = 0;
  for (unsigned long i = 0; i < count_; ++i) {
    if (!targets_[i]) continue;
    joinParts(dir_->entry(i).name, key, true);
    keys[n] = strdup(key);
    if (!keys[n++]) return outOfMemory(failure);
  }
  std::qsort(keys, links, sizeof(char*), compareStrings);
  for (unsigned long i = 0; i < count_; ++i) {
    const ZipEntry& e = dir_->entry(i);
    if (!joinParts(e.name, key, true)) continue;
    for (char* slash = std::strchr(key, '/'); slash; slash = std::strchr(slash + 1, '/')) {
      *slash = '\0';
      char* probe = key;
      bool through = std::bsearch(&probe, keys, links, sizeof(char*), compareStrings) != nullptr;
      *slash = '/';
      if (through) {
        failEntry(failure, FailureKind::Refused, e, "%s", kThroughLink);
        return false;
      }
    }
  }
  return true;
}

// Folders spelled in more than one way go into one, spelled the first way;
// a file with a folder's name (letter case aside) is refused.
bool ExpansionPlan::spellFolders(Failure& failure) {
  auto* folders = static_cast<bool*>(std::calloc(count_ ? count_ : 1, sizeof(bool)));
  if (!folders) return outOfMemory(failure);
  struct Free {
    bool* p;
    ~Free() { std::free(p); }
  } free{folders};
  char path[kMaxName + 2];
  for (unsigned long i = 0; i < count_; ++i) {
    const ZipEntry& e = dir_->entry(i);
    if (!joinParts(e.name, path, false)) continue;
    written_[i] = strdup(path);
    if (!written_[i]) return outOfMemory(failure);
    folders[i] = e.type == EntryType::Directory;
  }
  unsigned long file = count_;
  unsigned long folder = count_;
  if (!spelling_.learn(written_, folders, count_, &file, &folder)) {
    if (file == count_) return outOfMemory(failure);
    char other[512];
    const ZipEntry& earlier = dir_->entry(folder);
    failEntry(failure, FailureKind::Refused, dir_->entry(file),
              "refused, another entry has the same name (letter case aside): %s",
              shownName(earlier.name, earlier.nameLength, other, sizeof other));
    return false;
  }
  if (!spelling_.needed()) return true;
  for (unsigned long i = 0; i < count_; ++i) {
    if (!written_[i]) continue;
    // Spelled alike but for letter case: of the same length.
    spelling_.spell(written_[i], folders[i], path);
    std::memcpy(written_[i], path, std::strlen(path));
  }
  return true;
}

// A name the destination already holds in another letter case is the one
// DOS sees: it is written under that spelling. Then what is there must
// take the entry: a folder on the way that opens as one (never a link), no
// folder where a file or link goes.
bool ExpansionPlan::spellAsInTheDestination(Failure& failure) {
  char path[kMaxName + 2];
  for (unsigned long i = 0; i < count_; ++i) {
    char* w = written_[i];
    if (!w) continue;
    const ZipEntry& e = dir_->entry(i);
    std::strcpy(path, w);
    unsigned long length = std::strlen(path);
    for (unsigned long start = 0; start < length;) {
      char* slash = std::strchr(path + start, '/');
      unsigned long end = slash ? static_cast<unsigned long>(slash - path) : length;
      bool folderPart = end < length || e.type == EntryType::Directory;
      path[end] = '\0';
      if (start > 0) path[start - 1] = '\0';
      const DestinationNames::Name* there = names_.find(start > 0 ? path : "", path + start);
      if (start > 0) path[start - 1] = '/';
      if (!there) {
        if (names_.outOfMemory()) return outOfMemory(failure);
        break;  // new from here on
      }
      // The one spelling where it takes as many bytes; else the part stays
      // as it is, and the host, which takes the two for one, finds it.
      if (std::strlen(there->name) == end - start) {
        std::memcpy(path + start, there->name, end - start);
        std::memcpy(w + start, there->name, end - start);
      }
      if (folderPart) {
        int error = 0;
        FolderOutcome state = there->kind == NameKind::Link ? FolderOutcome::Link : names_.state(path, &error);
        if (state == FolderOutcome::Link) {
          failEntry(failure, FailureKind::Refused, e, "%s", kThroughLink);
          return false;
        }
        if (state != FolderOutcome::Opened) {
          failEntry(failure, FailureKind::System, e, "cannot open its folder: %s", reasonFor(error));
          return false;
        }
      } else if (there->kind == NameKind::Folder) {
        failEntry(failure, FailureKind::Refused, e, "refused, a folder of that name is there already");
        return false;
      }
      if (end < length) path[end] = '/';
      start = end + 1;
    }
  }
  return true;
}

bool ExpansionPlan::checkLinks(Failure& failure) {
  if (!hasLinks_) return true;
  byPath_ = static_cast<ByPath*>(std::malloc(count_ * sizeof(ByPath)));
  if (!byPath_) return outOfMemory(failure);
  for (unsigned long i = 0; i < count_; ++i) {
    if (written_[i]) byPath_[pathCount_++] = {written_[i], i};
  }
  std::qsort(byPath_, pathCount_, sizeof(ByPath), [](const void* a, const void* b) {
    return std::strcmp(static_cast<const ByPath*>(a)->path, static_cast<const ByPath*>(b)->path);
  });
  char path[kMaxName + 64];
  for (unsigned long i = 0; i < count_; ++i) {
    if (!targets_[i] || !written_[i]) continue;
    // A link's target counts from the link's own folder.
    std::strcpy(path, written_[i]);
    char* slash = std::strrchr(path, '/');
    *(slash ? slash : path) = '\0';
    followed_ = 0;
    Resolved resolved = follow(path, targets_[i]);
    if (names_.outOfMemory()) return outOfMemory(failure);
    if (resolved == Resolved::Outside) {
      failEntry(failure, FailureKind::Refused, dir_->entry(i), "%s", kLinkOut);
      return false;
    }
    if (resolved == Resolved::Circle) {
      failEntry(failure, FailureKind::Refused, dir_->entry(i), "refused, a link that leads round in a circle");
      return false;
    }
  }
  return true;
}

// Follows `target` from the folder `path` (its parts joined; "" for the
// destination itself), part by part as the system would, into `path`.
// Outside as soon as a ".." leaves the destination or a target is absolute.
// A name that is no folder, or not there at all, is passed as if it were
// one: the system would stop there, and the way on is taken as the worse.
ExpansionPlan::Resolved ExpansionPlan::follow(char* path, const char* target) {
  if (target[0] == '/') return Resolved::Outside;
  Resolved result = Resolved::Inside;
  forEachPart(target, [&](const char* part, unsigned length) {
    std::size_t at = std::strlen(path);
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      if (at == 0) {
        result = Resolved::Outside;
        return false;
      }
      char* slash = std::strrchr(path, '/');
      *(slash ? slash : path) = '\0';
      return true;
    }
    if (at + 1 + length > kMaxName) {
      result = Resolved::Outside;
      return false;
    }
    if (at > 0) path[at++] = '/';
    std::memcpy(path + at, part, length);
    path[at + length] = '\0';
    const char* next = linkAt(path);
    if (!next) return true;
    if (++followed_ > kMaxLinksFollowed) {
      result = Resolved::Circle;
      return false;
    }
    path[at > 0 ? at - 1 : 0] = '\0';
    // The target is kept: `next` may lie in a listing or the plan, which
    // stay as they are while it is followed.
    result = follow(path, next);
    return result == Resolved::Inside;
  });
  return result;
}

// The target of the link at `path` once the archive is expanded, or null
// where there is none: the archive's entry of that name, else a folder of
// the archive's entries, else what the destination holds there already.
const char* ExpansionPlan::linkAt(char* path) {
  long entry = entryAt(path);
  if (entry >= 0) return targets_[entry];
  if (holdsEntries(path)) return nullptr;
  char* slash = std::strrchr(path, '/');
  const DestinationNames::Name* there = nullptr;
  if (slash) {
    *slash = '\0';
    there = names_.findExact(path, slash + 1);
    *slash = '/';
  } else {
    there = names_.findExact("", path);
  }
  if (!there || there->kind != NameKind::Link) return nullptr;
  // A link whose target cannot be read is taken as leading out.
  return there->target[0] ? there->target : "/";
}

long ExpansionPlan::entryAt(const char* path) const {
  ByPath key{path, 0};
  const auto* found = static_cast<const ByPath*>(
      std::bsearch(&key, byPath_, pathCount_, sizeof(ByPath), [](const void* a, const void* b) {
        return std::strcmp(static_cast<const ByPath*>(a)->path, static_cast<const ByPath*>(b)->path);
      }));
  return found ? static_cast<long>(found->entry) : -1;
}

// Whether some entry lies below `path`: then the archive makes it a folder.
bool ExpansionPlan::holdsEntries(const char* path) const {
  std::size_t length = std::strlen(path);
  unsigned long low = 0;
  unsigned long high = pathCount_;
  // The first path after `path` + "/" ...; those below it follow in a row.
  while (low < high) {
    unsigned long middle = low + (high - low) / 2;
    const char* p = byPath_[middle].path;
    int order = std::strncmp(p, path, length);
    if (order == 0) {
      auto next = static_cast<unsigned char>(p[length]);
      order = next < '/' ? -1 : next == '/' ? 0 : 1;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < pathCount_ && std::strncmp(byPath_[low].path, path, length) == 0 && byPath_[low].path[length] == '/';
}

}  // namespace qv::tools
