#include "tools/zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/entry_data.h"
#include "tools/pending_temp-posix.h"
#include "tools/zip_format.h"
#include "tools/zip_reader.h"

namespace qv::tools {
namespace {

constexpr unsigned kMaxName = PATH_MAX - 64;

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void reset(int f = -1) {
    if (fd >= 0) ::close(fd);
    fd = f;
  }
};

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

// The name as it is written: its parts joined by one slash each, in lower
// case when `folded` (the key two names are compared by). Written into
// `out`; false when nothing is left.
bool joinParts(const char* name, char* out, bool folded) {
  unsigned at = 0;
  forEachPart(name, [&](const char* part, unsigned length) {
    if (at > 0) out[at++] = '/';
    for (unsigned i = 0; i < length; ++i) {
      char c = part[i];
      out[at++] = folded && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

// As many links in a row as the system follows.
constexpr int kMaxLinkDepth = 40;

enum class Resolved { Inside, Outside, Circle };

// The modification time of `e` for futimens.
void entryTimes(const ZipEntry& e, struct timespec* times) {
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(modificationTime(e));
  times[0].tv_nsec = times[1].tv_nsec = 0;
}

struct WriteTarget {
  int fd;
  const ZipEntry* entry;
  ExtractListener* listener;
};

bool writeBlock(void* context, const unsigned char* data, unsigned long length, Failure& failure) {
  auto* target = static_cast<WriteTarget*>(context);
  while (length > 0) {
    ssize_t n = ::write(target->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      char shown[512];
      fail(failure, FailureKind::System, "%s: cannot be written: %s",
           shownName(target->entry->name, target->entry->nameLength, shown, sizeof shown), std::strerror(errno));
      return false;
    }
    data += n;
    length -= static_cast<unsigned long>(n);
    if (target->listener) target->listener->bytesExpanded(static_cast<unsigned long>(n));
  }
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
  char text[PATH_MAX];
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
      : mode_(mode), listener_(listener), result_(result), unnamedFiles_(temporaries == TemporaryFiles::Unnamed) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    umask_ = mask;
  }
  ~Extractor() {
    std::free(directories_);
    if (linkTargets_) {
      for (unsigned long i = 0; i < dir_.count(); ++i) std::free(linkTargets_[i]);
    }
    std::free(linkTargets_);
    for (unsigned long i = 0; i < linkCount_; ++i) std::free(links_[i].path);
    std::free(links_);
  }

  bool run(const char* archivePath, const char* destination) {
    if (!dir_.open(archivePath, result_.failure)) return false;
    archive_ = dir_.fd();
    if (mode_ == ExtractMode::Expand) {
      // Opened first: where the archive's links lead depends on the links
      // already there.
      root_.reset(::open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (root_.fd < 0) {
        char shown[512];
        return system(shownName(destination, std::strlen(destination), shown, sizeof shown), std::strerror(errno));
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

  // Everything that can be told from the directory, before a byte is
  // written.
  bool checkAll() {
    unsigned long count = dir_.count();
    char** keys = static_cast<char**>(std::calloc(count ? count : 1, sizeof(char*)));
    if (!keys) return system("cannot read the archive", std::strerror(ENOMEM));
    struct KeysFree {
      char** keys;
      unsigned long count;
      ~KeysFree() {
        for (unsigned long i = 0; i < count; ++i) std::free(keys[i]);
        std::free(keys);
      }
    } keysFree{keys, count};
    unsigned long directories = 0;
    char key[kMaxName + 2];
    for (unsigned long i = 0; i < count; ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (e.nameLength == 0 || std::strlen(e.name) != e.nameLength) {
        return entryFailure(e, FailureKind::Damaged, "damaged in the archive: the name is empty or holds a NUL");
      }
      if (e.nameLength > kMaxName) return entryFailure(e, FailureKind::Refused, "refused, the name is too long");
      if (!staysInside(e.name)) {
        return entryFailure(e, FailureKind::Refused, "refused, the name leads outside this folder");
      }
      if (e.type == EntryType::Other) return entryFailure(e, FailureKind::Refused, "refused, not a plain file");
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
      if (!keys[i]) return system("cannot read the archive", std::strerror(ENOMEM));
      if (e.type == EntryType::File) {
        ++result_.totalFiles;
        result_.totalBytes += e.size;
      }
      if (e.type == EntryType::Directory) ++directories;
    }
    // Two entries for one file: which of them lands is chance, and on DOS
    // names that differ in letter case only are one name.
    char** sorted = static_cast<char**>(std::malloc((count ? count : 1) * sizeof(char*)));
    if (!sorted) return system("cannot read the archive", std::strerror(ENOMEM));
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
      std::free(sorted);
      char other[512];
      const ZipEntry& earlier = dir_.entry(first);
      return entryFailure(dir_.entry(second), FailureKind::Refused,
                          "refused, another entry has the same name (letter case aside)",
                          shownName(earlier.name, earlier.nameLength, other, sizeof other));
    }
    std::free(sorted);
    directories_ = static_cast<unsigned long*>(std::malloc((directories ? directories : 1) * sizeof(unsigned long)));
    if (!directories_) return system("cannot read the archive", std::strerror(ENOMEM));
    return checkLinks();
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
    if (!linkTargets_ || !links_) return system("cannot read the archive", std::strerror(ENOMEM));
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
      joinParts(e.name, path, false);
      links_[n].path = strdup(path);
      if (!linkTargets_[i] || !links_[n].path) return system("cannot read the archive", std::strerror(ENOMEM));
      links_[n++].target = linkTargets_[i];
    }
    std::qsort(links_, linkCount_, sizeof(ArchiveLink), compareLinks);
    for (unsigned long i = 0; i < count; ++i) {
      const ZipEntry& e = dir_.entry(i);
      if (!joinParts(e.name, path, false)) continue;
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
    char onDisk[PATH_MAX];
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
      if (!next && root_.fd >= 0) {
        ssize_t n = ::readlinkat(root_.fd, path, onDisk, sizeof onDisk - 1);
        if (n > 0) {
          onDisk[n] = '\0';
          next = onDisk;
        }
      }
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
      if (!expandEntryData(archive_, offset, e, countBlock, &listener_, result_.failure)) return false;
      if (e.type == EntryType::File) ++result_.files;
    }
    return true;
  }

  bool expand(const ZipEntry& e) {
    char path[kMaxName + 2];
    if (!nameKey(e.name, path)) return true;  // the folder itself
    // The real spelling, without "." parts and doubled slashes.
    joinParts(e.name, path, false);
    if (e.type == EntryType::Directory) {
      Fd d(openFolder(e, path, true));
      if (d.fd < 0) return false;
      directories_[directoryCount_++] = static_cast<unsigned long>(&e - &dir_.entry(0));
      return true;
    }
    char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    int parent = root_.fd;
    if (slash) {
      *slash = '\0';
      parent = cachedParent(e, path);
      if (parent < 0) return false;
    }
    if (e.type == EntryType::Link) return writeLink(e, parent, base);
    return writeFile(e, parent, base);
  }

  // The folder `path` below the destination, opened by a walk that follows
  // no link, made where it is missing when `create` is set.
  int openFolder(const ZipEntry& e, const char* path, bool create) {
    int current = ::dup(root_.fd);
    if (current < 0) {
      system("cannot open the folder", std::strerror(errno));
      return -1;
    }
    char part[kMaxName + 2];
    bool walked = forEachPart(path, [&](const char* name, unsigned length) {
      std::memcpy(part, name, length);
      part[length] = '\0';
      int next = ::openat(current, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && errno == ENOENT && create) {
        if (::mkdirat(current, part, 0777) != 0 && errno != EEXIST) {
          entryFailure(e, FailureKind::System, "cannot make its folder", std::strerror(errno));
          return false;
        }
        next = ::openat(current, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The owner must be able to fill it, whatever the umask.
        if (next >= 0 && (~umask_ & 0700) != 0700) ::fchmod(next, (0777 & ~umask_) | 0700);
      }
      if (next < 0) {
        int error = errno;
        struct statx st {};
        if (::statx(current, part, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0 && S_ISLNK(st.stx_mode)) {
          entryFailure(e, FailureKind::Refused, "refused, the name passes through a link");
        } else {
          entryFailure(e, FailureKind::System, "cannot open its folder", std::strerror(error));
        }
        return false;
      }
      ::close(current);
      current = next;
      return true;
    });
    if (!walked) {
      ::close(current);
      return -1;
    }
    return current;
  }

  // Files of one folder usually follow each other: the folder stays open.
  int cachedParent(const ZipEntry& e, const char* path) {
    if (parent_.fd >= 0 && std::strcmp(path, parentPath_) == 0) return parent_.fd;
    parent_.reset(openFolder(e, path, true));
    if (parent_.fd < 0) return -1;
    std::strcpy(parentPath_, path);
    return parent_.fd;
  }

  void tempName(char* out, unsigned long size) {
    std::snprintf(out, size, ".qvsfx-%ld-%lu.tmp", static_cast<long>(::getpid()), ++serial_);
  }

  // Puts the file or link made as `temp` in `dir` in the place of `base`,
  // replacing what is there.
  bool replaceWith(const ZipEntry& e, int dir, const char* temp, const char* base) {
    if (::renameat(dir, temp, dir, base) != 0) {
      int error = errno;
      ::unlinkat(dir, temp, 0);
      releasePendingTemp();
      return entryFailure(e, FailureKind::System, "cannot be put in place", std::strerror(error));
    }
    releasePendingTemp();
    return true;
  }

  // A small file is expanded and checked in memory and then written under
  // its own name, when none is there: a damaged entry has left nothing, and
  // a file written only in part is removed (on a signal too).
  bool writeSmallFile(const ZipEntry& e, int dir, const char* base) {
    MemoryTarget memory{0, &listener_};
    std::uint64_t offset = 0;
    if (!dir_.dataOffset(e, &offset, result_.failure) ||
        !expandEntryData(archive_, offset, e, keepInMemory, &memory, result_.failure)) {
      return false;
    }
    Fd out(createHeld(dir, base, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, modeOf(e)));
    if (out.fd < 0) {
      if (errno == EEXIST) return writeFileBeside(e, dir, base, &memory);
      return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(errno));
    }
    WriteTarget target{out.fd, &e, nullptr};
    Failure& failure = result_.failure;
    bool ok = writeBlock(&target, smallFile, memory.length, failure) && finishFile(e, out);
    if (!ok) ::unlinkat(dir, base, 0);
    releasePendingTemp();
    return ok;
  }

  mode_t modeOf(const ZipEntry& e) const { return e.hasPermissions ? (e.permissions & 0777) : (0666 & ~umask_); }

  // The mode exactly as packed (the umask aside), the time, and the close,
  // whose failure is a write's too.
  bool finishFile(const ZipEntry& e, Fd& out) {
    mode_t mode = modeOf(e);
    struct timespec times[2];
    entryTimes(e, times);
    if (((mode & umask_) != 0 && ::fchmod(out.fd, mode) != 0) || ::futimens(out.fd, times) != 0) {
      return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(errno));
    }
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(errno));
    return true;
  }

  bool writeFile(const ZipEntry& e, int dir, const char* base) {
    char shown[512];
    listener_.fileStarted(shownName(e.name, e.nameLength, shown, sizeof shown), e.size);
    bool ok = e.size <= sizeof smallFile ? writeSmallFile(e, dir, base) : writeFileBeside(e, dir, base, nullptr);
    if (ok) ++result_.files;
    return ok;
  }

  // Writes the file beside its place, with no name or a temporary one, and
  // then puts it in place; from `memory` when it was expanded already.
  bool writeFileBeside(const ZipEntry& e, int dir, const char* base, const MemoryTarget* memory) {
    char temp[64] = "";
    Fd out;
    if (unnamedFiles_) {
      out.reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
      if (out.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) unnamedFiles_ = false;
    }
    if (!unnamedFiles_) {
      tempName(temp, sizeof temp);
      out.reset(createHeld(dir, temp, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    if (out.fd < 0) {
      return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(errno));
    }
    auto discard = [&]() {
      if (temp[0]) ::unlinkat(dir, temp, 0);
      releasePendingTemp();
      return false;
    };
    WriteTarget target{out.fd, &e, memory ? nullptr : &listener_};
    if (memory) {
      if (!writeBlock(&target, smallFile, memory->length, result_.failure)) return discard();
    } else {
      std::uint64_t offset = 0;
      if (!dir_.dataOffset(e, &offset, result_.failure) ||
          !expandEntryData(archive_, offset, e, writeBlock, &target, result_.failure)) {
        return discard();
      }
    }
    if (::fchmod(out.fd, modeOf(e)) != 0) {
      int error = errno;
      discard();
      return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(error));
    }
    if (!temp[0]) {
      // A file with no name gets its name in one step when none is there.
      char self[40];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.fd);
      if (::linkat(AT_FDCWD, self, dir, base, AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST)
          return entryFailure(e, FailureKind::System, "cannot be put in place", std::strerror(errno));
        tempName(temp, sizeof temp);
        holdPendingTemp(dir, temp);
        if (::linkat(AT_FDCWD, self, dir, temp, AT_SYMLINK_FOLLOW) != 0) {
          int error = errno;
          releasePendingTemp();
          return entryFailure(e, FailureKind::System, "cannot be put in place", std::strerror(error));
        }
        if (!replaceWith(e, dir, temp, base)) return false;
      }
    } else if (!replaceWith(e, dir, temp, base)) {
      return false;
    }
    return finishFile(e, out);
  }

  bool writeLink(const ZipEntry& e, int dir, const char* base) {
    // Read and followed with the checks.
    const char* target = linkTargets_[&e - &dir_.entry(0)];
    if (::symlinkat(target, dir, base) == 0) return linkWritten();
    if (errno != EEXIST) return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(errno));
    char temp[64];
    tempName(temp, sizeof temp);
    holdPendingTemp(dir, temp);
    if (::symlinkat(target, dir, temp) != 0) {
      int error = errno;
      releasePendingTemp();
      return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(error));
    }
    return replaceWith(e, dir, temp, base) && linkWritten();
  }
  bool linkWritten() {
    parent_.reset();  // a link may now stand where a cached folder was named
    ++result_.links;
    return true;
  }

  // Folder modes and times last, deepest first: a read-only folder must not
  // stop its own files, and writing a file changes its folder's time.
  bool finishDirectories() {
    parent_.reset();
    for (unsigned long i = directoryCount_; i-- > 0;) {
      const ZipEntry& e = dir_.entry(directories_[i]);
      char path[kMaxName + 2];
      joinParts(e.name, path, false);
      Fd d(openFolder(e, path, false));
      if (d.fd < 0) return false;
      mode_t mode = (e.hasPermissions ? (e.permissions & 0777) : (0777 & ~umask_)) | 0700;
      struct timespec times[2];
      entryTimes(e, times);
      if (::fchmod(d.fd, mode) != 0 || ::futimens(d.fd, times) != 0) {
        return entryFailure(e, FailureKind::System, "cannot be written", std::strerror(errno));
      }
    }
    return true;
  }

  ExtractMode mode_;
  ExtractListener& listener_;
  ExtractResult& result_;
  mode_t umask_ = 022;
  ZipDirectory dir_;
  int archive_ = -1;
  Fd root_;
  Fd parent_;
  char parentPath_[kMaxName + 2] = "";
  bool unnamedFiles_;
  unsigned long serial_ = 0;
  unsigned long* directories_ = nullptr;
  unsigned long directoryCount_ = 0;
  char** linkTargets_ = nullptr;  // by entry, for the links
  ArchiveLink* links_ = nullptr;  // sorted by path
  unsigned long linkCount_ = 0;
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
