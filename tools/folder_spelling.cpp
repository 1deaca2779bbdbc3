#include "tools/folder_spelling.h"

#include <cstdlib>
#include <cstring>

#include "tools/sfx_host.h"

namespace qv::tools {
namespace {

// The longest name spelled: longer ones are no host's.
constexpr unsigned long kLongest = 4160;

// Letter case aside as the host takes names for one (DOS's A to Z at the
// least).
char* copyFolded(const char* s, unsigned long length) {
  auto* out = static_cast<char*>(std::malloc(2 * length + 1));
  if (!out) return nullptr;
  foldLetterCase(s, length, out);
  return out;
}

char* copyOf(const char* s, unsigned long length) {
  auto* out = static_cast<char*>(std::malloc(length + 1));
  if (!out) return nullptr;
  std::memcpy(out, s, length);
  out[length] = '\0';
  return out;
}

struct Seen {
  char* key;
  char* part;
  unsigned long entry;
};

int compareSeen(const void* a, const void* b) {
  const auto* x = static_cast<const Seen*>(a);
  const auto* y = static_cast<const Seen*>(b);
  int byKey = std::strcmp(x->key, y->key);
  if (byKey != 0) return byKey;
  return x->entry < y->entry ? -1 : x->entry > y->entry ? 1 : 0;
}

int compareKey(const void* key, const void* folder) {
  return std::strcmp(static_cast<const char*>(key), *static_cast<char* const*>(folder));
}

}  // namespace

FolderSpelling::~FolderSpelling() {
  for (unsigned long i = 0; i < count_; ++i) {
    std::free(folders_[i].key);
    std::free(folders_[i].part);
  }
  std::free(folders_);
}

bool FolderSpelling::learn(const char* const* names, const bool* folders, unsigned long count, unsigned long* file,
                           unsigned long* folder) {
  *file = *folder = count;
  // Every folder each entry names, once for a run of entries in one folder.
  unsigned long capacity = 16;
  unsigned long n = 0;
  auto* seen = static_cast<Seen*>(std::malloc(capacity * sizeof(Seen)));
  bool ok = seen != nullptr;
  const char* previous = "";
  for (unsigned long i = 0; ok && i < count; ++i) {
    const char* name = names[i];
    if (!name) continue;
    unsigned long length = std::strlen(name);
    for (unsigned long end = 0; ok && end <= length; ++end) {
      if (name[end] != '/' && !(end == length && folders[i])) continue;
      // The same folder as the entry before names: nothing new.
      if (std::strncmp(previous, name, end) == 0 && previous[end] == '/') continue;
      if (n == capacity) {
        capacity *= 2;
        auto* grown = static_cast<Seen*>(std::realloc(seen, capacity * sizeof(Seen)));
        if (!grown) {
          ok = false;
          break;
        }
        seen = grown;
      }
      unsigned long start = end;
      while (start > 0 && name[start - 1] != '/') --start;
      seen[n] = {copyFolded(name, end), copyOf(name + start, end - start), i};
      if (!seen[n].key || !seen[n].part) ok = false;
      ++n;
    }
    previous = name;
  }
  if (ok) std::qsort(seen, n, sizeof(Seen), compareSeen);
  // The first entry of each folder names it.
  if (ok) folders_ = static_cast<Folder*>(std::malloc((n ? n : 1) * sizeof(Folder)));
  if (!folders_) ok = false;
  for (unsigned long i = 0; i < n; ++i) {
    if (ok && (count_ == 0 || std::strcmp(folders_[count_ - 1].key, seen[i].key) != 0)) {
      folders_[count_++] = {seen[i].key, seen[i].part, seen[i].entry};
      continue;
    }
    if (ok && std::strcmp(folders_[count_ - 1].part, seen[i].part) != 0) needed_ = true;
    std::free(seen[i].key);
    std::free(seen[i].part);
  }
  std::free(seen);
  if (!ok) return false;
  // A file where another entry has a folder of that name: on DOS, one name.
  for (unsigned long i = 0; i < count; ++i) {
    if (!names[i] || folders[i]) continue;
    char* key = copyFolded(names[i], std::strlen(names[i]));
    if (!key) return false;
    const Folder* same = find(key);
    std::free(key);
    if (same) {
      *file = i;
      *folder = same->first;
      return false;
    }
  }
  return true;
}

const FolderSpelling::Folder* FolderSpelling::find(const char* key) const {
  return static_cast<const Folder*>(std::bsearch(key, folders_, count_, sizeof(Folder), compareKey));
}

void FolderSpelling::spell(const char* name, bool isFolder, char* out) const {
  unsigned long length = std::strlen(name);
  std::memcpy(out, name, length + 1);
  if (length >= kLongest) return;
  // The name so far with its letters folded: the key of each folder in
  // turn.
  char key[2 * kLongest + 1];
  unsigned long keyLength = 0;
  unsigned long start = 0;
  for (unsigned long end = 0; end <= length; ++end) {
    if (end < length && name[end] != '/') continue;
    keyLength += foldLetterCase(name + start, end - start, key + keyLength);
    const Folder* folder = end < length || isFolder ? find(key) : nullptr;
    // The one spelling where it takes as many bytes; else the part stays as
    // it is, and the host, which takes the two for one, finds the folder.
    if (folder && std::strlen(folder->part) == end - start) std::memcpy(out + start, folder->part, end - start);
    key[keyLength++] = '/';
    start = end + 1;
  }
}

}  // namespace qv::tools
