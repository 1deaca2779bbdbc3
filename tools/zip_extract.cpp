#include "tools/zip_extract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/entry_data.h"
#include "tools/expansion_plan.h"
#include "tools/name_parts.h"
#include "tools/sfx_host.h"
#include "tools/zip_format.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace {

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
  const ZipEntry* entry;
  unsigned long length;
  ExtractListener* listener;
};

bool keepInMemory(void* context, const unsigned char* data, unsigned long length, Failure& failure) {
  auto* target = static_cast<MemoryTarget*>(context);
  if (length > sizeof smallFile - target->length) {
    failEntry(failure, FailureKind::Damaged, *target->entry,
              "damaged in the archive: it holds more data than its directory says");
    return false;
  }
  std::memcpy(smallFile + target->length, data, length);
  target->length += length;
  target->listener->bytesExpanded(length);
  return true;
}

class Extractor {
 public:
  Extractor(ExtractMode mode, TemporaryFiles temporaries, ExtractListener& listener, ExtractResult& result)
      : mode_(mode), listener_(listener), result_(result), unnamedFiles_(temporaries == TemporaryFiles::Unnamed) {}
  ~Extractor() { std::free(directories_); }

  bool run(const char* archivePath, const char* destination) {
    if (!dir_.open(archivePath, result_.failure)) return false;
    archive_ = dir_.file();
    // Opened first: the names already there decide how the archive's are
    // spelled and where its links lead, for the test as for the expansion.
    // A destination the test cannot open is one the expansion would make.
    root_.reset(openDestination(destination));
    if (!root_.valid() && mode_ == ExtractMode::Expand) {
      char shown[512];
      return system(shownName(destination, std::strlen(destination), shown, sizeof shown), reasonFor(lastError()));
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
    return plan_.make(dir_, root_.get(), result_.failure);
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
    const char* written = plan_.written(indexOf(e));
    if (!written) return true;  // the folder itself
    char path[kMaxName + 2];
    std::strcpy(path, written);
    if (e.type == EntryType::Directory) {
      HostHandle d(openFolder(e, path, true));
      if (!d.valid()) return false;
      directories_[directoryCount_++] = indexOf(e);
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
    if (e.type == EntryType::Link) return writeLink(e, parent, base);
    return writeFile(e, parent, base);
  }

  unsigned long indexOf(const ZipEntry& e) const { return static_cast<unsigned long>(&e - &dir_.entry(0)); }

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
    MemoryTarget memory{&e, 0, &listener_};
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
    const char* target = plan_.linkTarget(indexOf(e));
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
      HostHandle d(openFolder(e, plan_.written(directories_[i]), false));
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
  ExpansionPlan plan_;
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
