#include "tools/zip_extract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/entry_data.h"
#include "tools/folder_spelling.h"
#include "tools/sfx_host.h"
#include "tools/zip_format.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace {

// The longest name a host path holds, less room for the temporary names.
constexpr unsigned kMaxName = 4096 - 64;

// Calls `each(part, length)` for every part of a name between slashes,
// empty ones and "." left out, while it returns true; false if it stopped.
template <typename Each>
bool forEachPart(const char* name, Each each) {
  for (const char* p = name; *p;) {
    const char* end = std::strchr(p, '/');
    unsigned length = end ? static_cast<unsigned>(end - p) : static_cast<unsigned>(std::strlen(p));
    if (length > 0 && !(length == 1 && p[0] == '.') && !each(p, length)) return false;
    p += length;
    if (*p == '/') ++p;
  }
  return true;
}

// The name as it is written: its parts joined by one slash each, with its
// letters folded as the host takes names for one when `folded` (the key two
// names are compared by, up to twice as long). Written into `out`; false
// when nothing is left.
bool joinParts(const char* name, char* out, bool folded) {
  unsigned long at = 0;
  forEachPart(name, [&](const char* part, unsigned length) {
    if (at > 0) out[at++] = '/';
    if (folded) {
      at += foldLetterCase(part, length, out + at);
    } else {
      std::memcpy(out + at, part, length);
      at += length;
    }
    return true;
  });
  out[at] = '\0';
  return at > 0;
}
bool nameKey(const char* name, char* out) { return joinParts(name, out, true); }

// True for a relative name none of whose parts is "..": an entry's name.
bool staysInside(const char* name) {
  return name[0] != '/' && forEachPart(name, [](const char* part, unsigned length) {
           return !(length == 2 && part[0] == '.' && part[1] == '.');
         });
}

// The first reason the host has to refuse a part of the name, or nullptr.
const char* hostRefusal(const char* name) {
  const char* why = nullptr;
  forEachPart(name, [&](const char* part, unsigned length) {
    why = refusedByHost(part, length);
    return why == nullptr;
  });
  return why;
}

int compareKeys(const void* a, const void* b) {
  return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// A link of the archive by the path it is made at (its parts joined, in
// its own spelling), with its target.
struct ArchiveLink {
  char* path;
  const char* target;
};

int compareLinks(const void* a, const void* b) {
  return std::strcmp(static_cast<const ArchiveLink*>(a)->path, static_cast<const ArchiveLink*>(b)->path);
}

// A name in a folder, and the same in lower case.
struct KnownName {
  char* folded;
  char* name;
};

int compareKnown(const void* a, const void* b) {
  return std::strcmp(static_cast<const KnownName*>(a)->folded, static_cast<const KnownName*>(b)->folded);
}

// As many links in a row as the system follows.
constexpr int kMaxLinkDepth = 40;

enum class Resolved { Inside, Outside, Circle };

struct WriteTarget {
  HostFile fd;
  const ZipEntry* entry;
  ExtractListener* listener;
};

bool writeBlock(void* context, const unsigned char* data, unsigned long length, Failure& failure) {
  auto* target = static_cast<WriteTarget*>(context);
  if (!writeAll(target->fd, data, length)) {
    char shown[512];
    fail(failure, FailureKind::System, "%s: cannot be written: %s",
         shownName(target->entry->name, target->entry->nameLength, shown, sizeof shown), reasonFor(lastError()));
    return false;
  }
  if (target->listener) target->listener->bytesExpanded(length);
  return true;
}

bool countBlock(void* context, const unsigned char*, unsigned long length, Failure&) {
  static_cast<ExtractListener*>(context)->bytesExpanded(length);
  return true;
}

// Small files are expanded here first.
unsigned char smallFile[256 * 1024];

struct MemoryTarget {
  unsigned long length;
  ExtractListener* listener;
};

bool keepInMemory(void* context, const unsigned char* data, unsigned long length, Failure& failure) {
  auto* target = static_cast<MemoryTarget*>(context);
  if (length > sizeof smallFile - target->length) {
    fail(failure, FailureKind::Damaged, "the archive is damaged: an entry holds more than it says");
    return false;
  }
  std::memcpy(smallFile + target->length, data, length);
  target->length += length;
  target->listener->bytesExpanded(length);
  return true;
}

struct LinkTarget {
  char text[4096];
  unsigned long length = 0;
};

bool collectLinkTarget(void* context, const unsigned char* data, unsigned long length, Failure& failure) {
  auto* target = static_cast<LinkTarget*>(context);
  if (target->length + length >= sizeof target->text) {
    fail(failure, FailureKind::Refused, "a link's target is too long");
    return false;
  }
  std::memcpy(target->text + target->length, data, length);
  target->length += length;
  target->text[target->length] = '\0';
  return true;
}

class Extractor {
 public:
  Extractor(ExtractMode mode, TemporaryFiles temporaries, ExtractListener& listener, ExtractResult& result)
      : mode_(mode), listener_(listener), result_(result), unnamedFiles_(temporaries == TemporaryFiles::Unnamed) {}
  ~Extractor() {
    std::free(directories_);
    if (linkTargets_) {
      for (unsigned long i = 0; i < dir_.count(); ++i) std::free(linkTargets_[i]);
    }
    std::free(linkTargets_);
    for (unsigned long i = 0; i < linkCount_; ++i) std::free(links_[i].path);
    std::free(links_);
    if (hostNames_) {
      for (unsigned long i = 0; i < dir_.count(); ++i) std::free(hostNames_[i]);
    }
    std::free(hostNames_);
    forgetKnown();
    std::free(known_);
  }

  bool run(const char* archivePath, const char* destination) {
    if (!dir_.open(archivePath, result_.failure)) return false;
    archive_ = dir_.file();
    if (mode_ == ExtractMode::Expand) {
      // Opened first: where the archive's links lead depends on the links
      // already there.
      root_.reset(openDestination(destination));
      if (!root_.valid()) {
        char shown[512];
        return system(shownName(destination, std::strlen(destination), shown, sizeof shown), reasonFor(lastError()));
      }
    }
    if (!checkAll()) return false;
    listener_.started(result_.totalFiles, result_.totalBytes);
    if (mode_ == ExtractMode::Test) return testAll();
    for (unsigned long i = 0; i < dir_.count(); ++i) {
      if (!expand(dir_.entry(i))) return false;
    }
    return finishDirectories();
  }

 private:
  bool system(const char* what, const char* why) {
    fail(result_.failure, FailureKind::System, "%s: %s", what, why);
    return false;
  }
  bool entryFailure(const ZipEntry& e, FailureKind kind, const char* why, const char* detail = nullptr) {
    char shown[512];
    shownName(e.name, e.nameLength, shown, sizeof shown);
    if (detail) {
      fail(result_.failure, kind, "%s: %s: %s", shown, why, detail);
    } else {
      fail(result_.failure, kind, "%s: %s", shown, why);
    }
    return false;
  }
  bool systemFailure(const ZipEntry& e, const char* why) {
    return entryFailure(e, FailureKind::System, why, reasonFor(lastError()));
  }

  // Everything that can be told from the directory, before a byte is
  // written.
  bool checkAll() {
    unsigned long count = dir_.count();
    char** keys = static_cast<char**>(std::calloc(count ? count : 1, sizeof(char*)));
    if (!keys) return system("cannot read the archive", reasonFor(outOfMemoryError()));
    struct KeysFree {
      char** keys;
      unsigned long count;
      ~KeysFree() {
        for (unsigned long i = 0; i < count; ++i) std::free(keys[i]);
        std::free(keys);
      }
    } keysFree{keys, count};
    unsigned long directories = 0;
    char key[2 * kMaxName + 2];
    for (unsigned long i = 0; i < count; ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (e.nameLength == 0 || std::strlen(e.name) != e.nameLength) {
        return entryFailure(e, FailureKind::Damaged, "damaged in the archive: the name is empty or holds a NUL");
      }
      if (e.nameLength > kMaxName) return entryFailure(e, FailureKind::Refused, "refused, the name is too long");
      if (!staysInside(e.name)) {
        return entryFailure(e, FailureKind::Refused, "refused, the name leads outside this folder");
      }
      if (const char* why = hostRefusal(e.name)) {
        char refusal[160];
        std::snprintf(refusal, sizeof refusal, "refused, %s", why);
        return entryFailure(e, FailureKind::Refused, refusal);
      }
      if (e.type == EntryType::Other) return entryFailure(e, FailureKind::Refused, "refused, not a plain file");
      if (e.type == EntryType::Link && !hostMakesLinks()) {
        return entryFailure(e, FailureKind::Unsupported, "links are not supported here: pack the file itself");
      }
      if (e.flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption)) {
        return entryFailure(e, FailureKind::Unsupported, "encrypted archives are not supported");
      }
      bool hasData = e.type != EntryType::Directory || e.compressedSize > 0;
      if (hasData && !isSupportedMethod(e.method)) {
        char why[64];
        std::snprintf(why, sizeof why, "unsupported compression method %u", e.method);
        return entryFailure(e, FailureKind::Unsupported, why);
      }
      if (!nameKey(e.name, key)) {
        // "./": the folder itself.
        if (e.type == EntryType::Directory) continue;
        return entryFailure(e, FailureKind::Refused, "refused, the name leads outside this folder");
      }
      keys[i] = strdup(key);
      if (!keys[i]) return system("cannot read the archive", reasonFor(outOfMemoryError()));
      if (e.type == EntryType::File) {
        ++result_.totalFiles;
        result_.totalBytes += e.size;
      }
      if (e.type == EntryType::Directory) ++directories;
    }
    // Two entries for one file: which of them lands is chance, and on DOS
    // names that differ in letter case only are one name. Two entries for
    // one folder are one folder.
    char** sorted = static_cast<char**>(std::malloc((count ? count : 1) * sizeof(char*)));
    if (!sorted) return system("cannot read the archive", reasonFor(outOfMemoryError()));
    unsigned long n = 0;
    for (unsigned long i = 0; i < count; ++i) {
      if (keys[i]) sorted[n++] = keys[i];
    }
    std::qsort(sorted, n, sizeof(char*), compareKeys);
    for (unsigned long i = 1; i < n; ++i) {
      if (std::strcmp(sorted[i - 1], sorted[i]) != 0) continue;
      // Name the later of the two, beside the first.
      unsigned long first = count;
      unsigned long second = count;
      for (unsigned long j = 0; j < count; ++j) {
        if (keys[j] != sorted[i] && keys[j] != sorted[i - 1]) continue;
        (first == count ? first : second) = j;
      }
      if (dir_.entry(first).type == EntryType::Directory && dir_.entry(second).type == EntryType::Directory) continue;
      std::free(sorted);
      char other[512];
      const ZipEntry& earlier = dir_.entry(first);
      return entryFailure(dir_.entry(second), FailureKind::Refused,
                          "refused, another entry has the same name (letter case aside)",
                          shownName(earlier.name, earlier.nameLength, other, sizeof other));
    }
    std::free(sorted);
    directories_ = static_cast<unsigned long*>(std::malloc((directories ? directories : 1) * sizeof(unsigned long)));
    if (!directories_) return system("cannot read the archive", reasonFor(outOfMemoryError()));
    return checkLinks() && learnFolders();
  }

  // Folders spelled in more than one way go into one, spelled the first
  // way; a file with a folder's name (letter case aside) is refused.
  bool learnFolders() {
    unsigned long count = dir_.count();
    auto** names = static_cast<char**>(std::calloc(count ? count : 1, sizeof(char*)));
    auto* folders = static_cast<bool*>(std::calloc(count ? count : 1, sizeof(bool)));
    struct Free {
      char** names;
      bool* folders;
      unsigned long count;
      ~Free() {
        for (unsigned long i = 0; names && i < count; ++i) std::free(names[i]);
        std::free(names);
        std::free(folders);
      }
    } free{names, folders, count};
    if (!names || !folders) return system("cannot read the archive", reasonFor(outOfMemoryError()));
    char path[kMaxName + 2];
    for (unsigned long i = 0; i < count; ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (!joinParts(e.name, path, false)) continue;
      names[i] = strdup(path);
      if (!names[i]) return system("cannot read the archive", reasonFor(outOfMemoryError()));
      folders[i] = e.type == EntryType::Directory;
    }
    unsigned long file = count;
    unsigned long folder = count;
    if (!spelling_.learn(names, folders, count, &file, &folder)) {
      if (file == count) return system("cannot read the archive", reasonFor(outOfMemoryError()));
      char other[512];
      const ZipEntry& earlier = dir_.entry(folder);
      return entryFailure(dir_.entry(file), FailureKind::Refused,
                          "refused, another entry has the same name (letter case aside)",
                          shownName(earlier.name, earlier.nameLength, other, sizeof other));
    }
    if (!spelling_.needed()) return true;
    for (unsigned long i = 0; i < count; ++i) {
      if (!names[i]) continue;
      spelling_.spell(names[i], folders[i], path);
      std::free(names[i]);
      names[i] = strdup(path);
      if (!names[i]) return system("cannot read the archive", reasonFor(outOfMemoryError()));
    }
    hostNames_ = names;
    free.names = nullptr;
    return true;
  }

  // The name of `e` as it is written: its parts joined by one slash each,
  // its folders spelled as the archive first spells them.
  // False when nothing is left (the folder itself).
  bool hostName(const ZipEntry& e, char* out) const {
    unsigned long i = static_cast<unsigned long>(&e - &dir_.entry(0));
    if (!hostNames_ || !hostNames_[i]) return joinParts(e.name, out, false);
    std::strcpy(out, hostNames_[i]);
    return true;
  }

  // Every link's target is read and followed before anything is written: a
  // link is made only where it leads to a place inside the folder, through
  // the other links of the archive and those already in the folder as the
  // system will follow them; no entry is written through a link.
  bool checkLinks() {
    unsigned long count = dir_.count();
    for (unsigned long i = 0; i < count; ++i) {
      if (dir_.entry(i).type == EntryType::Link) ++linkCount_;
    }
    if (linkCount_ == 0) return true;
    linkTargets_ = static_cast<char**>(std::calloc(count, sizeof(char*)));
    links_ = static_cast<ArchiveLink*>(std::calloc(linkCount_, sizeof(ArchiveLink)));
    if (!linkTargets_ || !links_) return system("cannot read the archive", reasonFor(outOfMemoryError()));
    unsigned long n = 0;
    char path[kMaxName + 2];
    for (unsigned long i = 0; i < count; ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (e.type != EntryType::Link) continue;
      LinkTarget target;
      std::uint64_t offset = 0;
      if (!dir_.dataOffset(e, &offset, result_.failure) ||
          !expandEntryData(archive_, offset, e, collectLinkTarget, &target, result_.failure)) {
        return false;
      }
      if (target.length == 0 || std::strlen(target.text) != target.length) {
        return entryFailure(e, FailureKind::Refused, "refused, a link that leads outside this folder");
      }
      linkTargets_[i] = strdup(target.text);
      hostName(e, path);
      links_[n].path = strdup(path);
      if (!linkTargets_[i] || !links_[n].path) return system("cannot read the archive", reasonFor(outOfMemoryError()));
      links_[n++].target = linkTargets_[i];
    }
    std::qsort(links_, linkCount_, sizeof(ArchiveLink), compareLinks);
    for (unsigned long i = 0; i < count; ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (!hostName(e, path)) continue;
      // A folder of its name that is one of the archive's links.
      for (char* slash = std::strchr(path, '/'); slash; slash = std::strchr(slash + 1, '/')) {
        *slash = '\0';
        bool through = archiveLink(path) != nullptr;
        *slash = '/';
        if (through) return entryFailure(e, FailureKind::Refused, "refused, the name passes through a link");
      }
      if (e.type != EntryType::Link) continue;
      // A link's target counts from the link's own folder.
      char* slash = std::strrchr(path, '/');
      if (slash) {
        *slash = '\0';
      } else {
        path[0] = '\0';
      }
      switch (follow(path, linkTargets_[i], 0)) {
        case Resolved::Inside: break;
        case Resolved::Outside:
          return entryFailure(e, FailureKind::Refused, "refused, a link that leads outside this folder");
        case Resolved::Circle:
          return entryFailure(e, FailureKind::Refused, "refused, a link that leads round in a circle");
      }
    }
    return true;
  }

  // The target of the archive's link at `path`, if there is one.
  const char* archiveLink(const char* path) const {
    ArchiveLink key{const_cast<char*>(path), nullptr};
    const auto* found =
        static_cast<const ArchiveLink*>(std::bsearch(&key, links_, linkCount_, sizeof(ArchiveLink), compareLinks));
    return found ? found->target : nullptr;
  }

  // Follows `target` from the folder `path` (its parts joined; "" for the
  // destination itself), part by part as the system would, into `path`:
  // through the archive's links and the links already in the destination.
  // Outside as soon as a ".." leaves the destination or a target is
  // absolute.
  Resolved follow(char* path, const char* target, int depth) {
    if (target[0] == '/') return Resolved::Outside;
    Resolved result = Resolved::Inside;
    char onDisk[kMaxName + 64];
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
      const char* next = archiveLink(path);
      if (!next && root_.valid() && linkTargetAt(root_.get(), path, onDisk, sizeof onDisk)) next = onDisk;
      if (!next) return true;
      if (depth >= kMaxLinkDepth) {
        result = Resolved::Circle;
        return false;
      }
      path[at > 0 ? at - 1 : 0] = '\0';
      result = follow(path, next, depth + 1);
      return result == Resolved::Inside;
    });
    return result;
  }

  bool testAll() {
    for (unsigned long i = 0; i < dir_.count(); ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (e.type == EntryType::Directory) continue;
      char shown[512];
      if (e.type == EntryType::File) {
        listener_.fileStarted(shownName(e.name, e.nameLength, shown, sizeof shown), e.size);
      }
      std::uint64_t offset = 0;
      if (!dir_.dataOffset(e, &offset, result_.failure)) return false;
      // Its target was read and followed with the checks.
      if (e.type == EntryType::Link) continue;
      if (!expandEntryData(archive_, offset, e, countBlock, &listener_, result_.failure)) return false;
      if (e.type == EntryType::File) ++result_.files;
    }
    return true;
  }

  bool expand(const ZipEntry& e) {
    char path[kMaxName + 2];
    // The real spelling, without "." parts and doubled slashes; nothing
    // for the folder itself.
    if (!hostName(e, path)) return true;
    if (e.type == EntryType::Directory) {
      HostHandle d(openFolder(e, path, true));
      if (!d.valid()) return false;
      directories_[directoryCount_++] = static_cast<unsigned long>(&e - &dir_.entry(0));
      return true;
    }
    char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    HostFile parent = root_.get();
    if (slash) {
      *slash = '\0';
      parent = cachedParent(e, path);
      if (parent == kNoFile) return false;
    }
    char existing[kMaxName + 2];
    base = knownSpelling(slash ? path : "", parent, base, existing);
    if (e.type == EntryType::Link) return writeLink(e, parent, base);
    return writeFile(e, parent, base);
  }

  // A name already in the folder `dir` (at `folderPath`) that DOS sees as
  // `base` but spelled otherwise: the entry replaces it under that spelling,
  // as DOS would, rather than making a second name there. Else `base`.
  const char* knownSpelling(const char* folderPath, HostFile dir, const char* base, char* out) {
    if (!knownValid_ || std::strcmp(folderPath, knownPath_) != 0) {
      forgetKnown();
      // Read once for the files of one folder, which usually follow each
      // other; what this run writes there has no other spelling.
      if (!listFolder(dir, addKnown, this)) forgetKnown();
      if (knownCount_ > 1) std::qsort(known_, knownCount_, sizeof(KnownName), compareKnown);
      std::strcpy(knownPath_, folderPath);
      knownValid_ = true;
    }
    if (knownCount_ == 0) return base;
    KnownName key{out, nullptr};
    foldInto(base, out);
    const auto* found =
        static_cast<const KnownName*>(std::bsearch(&key, known_, knownCount_, sizeof(KnownName), compareKnown));
    if (!found || std::strcmp(found->name, base) == 0) return base;
    std::strcpy(out, found->name);
    return out;
  }
  static void foldInto(const char* name, char* out) {
    for (; *name; ++name) *out++ = *name >= 'A' && *name <= 'Z' ? static_cast<char>(*name - 'A' + 'a') : *name;
    *out = '\0';
  }
  static void addKnown(void* context, const char* name) {
    auto* self = static_cast<Extractor*>(context);
    if (std::strlen(name) > kMaxName) return;
    if (self->knownCount_ == self->knownCapacity_) {
      unsigned long capacity = self->knownCapacity_ ? self->knownCapacity_ * 2 : 64;
      auto* grown = static_cast<KnownName*>(std::realloc(self->known_, capacity * sizeof(KnownName)));
      if (!grown) return;
      self->known_ = grown;
      self->knownCapacity_ = capacity;
    }
    char folded[kMaxName + 2];
    foldInto(name, folded);
    KnownName known{strdup(folded), strdup(name)};
    if (!known.folded || !known.name) {
      std::free(known.folded);
      std::free(known.name);
      return;
    }
    self->known_[self->knownCount_++] = known;
  }
  void forgetKnown() {
    for (unsigned long i = 0; i < knownCount_; ++i) {
      std::free(known_[i].folded);
      std::free(known_[i].name);
    }
    knownCount_ = 0;
    knownValid_ = false;
  }

  // The folder `path` below the destination, opened by a walk that follows
  // no link, made where it is missing when `create` is set.
  HostFile openFolder(const ZipEntry& e, const char* path, bool create) {
    HostFile current = kNoFile;
    char part[kMaxName + 2];
    bool walked = forEachPart(path, [&](const char* name, unsigned length) {
      std::memcpy(part, name, length);
      part[length] = '\0';
      HostFile next = kNoFile;
      FolderOutcome outcome = openSubfolder(current == kNoFile ? root_.get() : current, part, create, &next);
      if (outcome != FolderOutcome::Opened) {
        if (outcome == FolderOutcome::Link) {
          entryFailure(e, FailureKind::Refused, "refused, the name passes through a link");
        } else {
          systemFailure(e, outcome == FolderOutcome::CannotMake ? "cannot make its folder" : "cannot open its folder");
        }
        return false;
      }
      if (current != kNoFile) closeNativeHandle(current);
      current = next;
      return true;
    });
    if (!walked) {
      if (current != kNoFile) closeNativeHandle(current);
      return kNoFile;
    }
    if (current == kNoFile) systemFailure(e, "cannot open its folder");
    return current;
  }

  // Files of one folder usually follow each other: the folder stays open.
  HostFile cachedParent(const ZipEntry& e, const char* path) {
    if (parent_.valid() && std::strcmp(path, parentPath_) == 0) return parent_.get();
    parent_.reset(openFolder(e, path, true));
    if (!parent_.valid()) return kNoFile;
    std::strcpy(parentPath_, path);
    return parent_.get();
  }

  // Puts the file in place and closes it; on a failure, names it.
  bool place(const ZipEntry& e, HostFile dir, NewFile& file, const char* base) {
    PlaceOutcome outcome = placeFile(dir, file, base, e);
    if (outcome == PlaceOutcome::Placed) return true;
    return systemFailure(e, outcome == PlaceOutcome::CannotPlace ? "cannot be put in place" : "cannot be written");
  }

  // A small file is expanded and checked in memory and then written under
  // its own name, when none is there: a damaged entry has left nothing, and
  // a file written only in part is removed (on a signal too).
  bool writeSmallFile(const ZipEntry& e, HostFile dir, const char* base) {
    MemoryTarget memory{0, &listener_};
    std::uint64_t offset = 0;
    if (!dir_.dataOffset(e, &offset, result_.failure) ||
        !expandEntryData(archive_, offset, e, keepInMemory, &memory, result_.failure)) {
      return false;
    }
    NewFile file;
    bool exists = false;
    if (!createNamed(dir, base, e, file, &exists)) {
      if (exists) return writeFileBeside(e, dir, base, &memory);
      return systemFailure(e, "cannot be written");
    }
    WriteTarget target{file.file, &e, nullptr};
    if (!writeBlock(&target, smallFile, memory.length, result_.failure)) {
      discardFile(dir, file, base);
      return false;
    }
    return place(e, dir, file, base);
  }

  bool writeFile(const ZipEntry& e, HostFile dir, const char* base) {
    char shown[512];
    listener_.fileStarted(shownName(e.name, e.nameLength, shown, sizeof shown), e.size);
    bool ok = e.size <= sizeof smallFile ? writeSmallFile(e, dir, base) : writeFileBeside(e, dir, base, nullptr);
    if (ok) ++result_.files;
    return ok;
  }

  // Writes the file beside its place, with no name or a temporary one, and
  // then puts it in place; from `memory` when it was expanded already.
  bool writeFileBeside(const ZipEntry& e, HostFile dir, const char* base, const MemoryTarget* memory) {
    NewFile file;
    if (!createBeside(dir, file, &unnamedFiles_)) return systemFailure(e, "cannot be written");
    WriteTarget target{file.file, &e, memory ? nullptr : &listener_};
    bool written = false;
    if (memory) {
      written = writeBlock(&target, smallFile, memory->length, result_.failure);
    } else {
      std::uint64_t offset = 0;
      written = dir_.dataOffset(e, &offset, result_.failure) &&
                expandEntryData(archive_, offset, e, writeBlock, &target, result_.failure);
    }
    if (!written) {
      discardFile(dir, file, base);
      return false;
    }
    return place(e, dir, file, base);
  }

  bool writeLink(const ZipEntry& e, HostFile dir, const char* base) {
    // Read and followed with the checks.
    const char* target = linkTargets_[&e - &dir_.entry(0)];
    // A link may now stand where the cached folder was named: the cache is
    // dropped, but its descriptor stays open, as `dir` may be that folder.
    parentPath_[0] = '\0';
    switch (makeLink(dir, base, target)) {
      case LinkOutcome::Made: ++result_.links; return true;
      case LinkOutcome::Unsupported:
        return entryFailure(e, FailureKind::Unsupported, "links are not supported here: pack the file itself");
      case LinkOutcome::CannotWrite: break;
      case LinkOutcome::CannotPlace: return systemFailure(e, "cannot be put in place");
    }
    return systemFailure(e, "cannot be written");
  }

  // Folder modes and times last, deepest first: a read-only folder must not
  // stop its own files, and writing a file changes its folder's time.
  bool finishDirectories() {
    parent_.reset();
    for (unsigned long i = directoryCount_; i-- > 0;) {
      const ZipEntry& e = dir_.entry(directories_[i]);
      char path[kMaxName + 2];
      hostName(e, path);
      HostHandle d(openFolder(e, path, false));
      if (!d.valid()) return false;
      if (!finishFolder(d.get(), e)) return systemFailure(e, "cannot be written");
    }
    return true;
  }

  ExtractMode mode_;
  ExtractListener& listener_;
  ExtractResult& result_;
  ZipDirectory dir_;
  HostFile archive_ = kNoFile;
  HostHandle root_;
  HostHandle parent_;
  char parentPath_[kMaxName + 2] = "";
  bool unnamedFiles_;
  unsigned long* directories_ = nullptr;
  unsigned long directoryCount_ = 0;
  char** linkTargets_ = nullptr;  // by entry, for the links
  ArchiveLink* links_ = nullptr;  // sorted by path
  unsigned long linkCount_ = 0;
  FolderSpelling spelling_;
  char** hostNames_ = nullptr;  // by entry, where some folder is spelled two ways
  // The names in the folder last written to, by their folded spelling.
  KnownName* known_ = nullptr;
  unsigned long knownCount_ = 0;
  unsigned long knownCapacity_ = 0;
  char knownPath_[kMaxName + 2] = "";
  bool knownValid_ = false;
};

}  // namespace

ExtractResult extractZip(const char* archivePath, const char* destination, ExtractMode mode, ExtractListener& listener,
                         TemporaryFiles temporaries) {
  ExtractResult result;
  Extractor extractor(mode, temporaries, listener, result);
  result.ok = extractor.run(archivePath, destination);
  return result;
}

}  // namespace qv::tools
