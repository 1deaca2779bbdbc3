#include "tools/destination_names.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qv::tools {

struct DestinationNames::Listing {
  char* path;
  Name* names;  // sorted by folded, then by spelling
  unsigned long count;
  unsigned long capacity;
  FolderOutcome state;
  int error;
};

namespace {

int compareNames(const void* a, const void* b) {
  const auto* x = static_cast<const DestinationNames::Name*>(a);
  const auto* y = static_cast<const DestinationNames::Name*>(b);
  int byFolded = std::strcmp(x->folded, y->folded);
  return byFolded != 0 ? byFolded : std::strcmp(x->name, y->name);
}

// FNV-1a.
unsigned long hashOf(const char* path) {
  std::uint64_t h = 14695981039346656037ull;
  for (; *path; ++path) h = (h ^ static_cast<unsigned char>(*path)) * 1099511628211ull;
  return static_cast<unsigned long>(h ^ (h >> 32));
}

// The first name whose folded spelling is `key`, or null.
const DestinationNames::Name* firstFolded(const DestinationNames::Name* names, unsigned long count, const char* key) {
  unsigned long low = 0;
  unsigned long high = count;
  while (low < high) {
    unsigned long middle = low + (high - low) / 2;
    if (std::strcmp(names[middle].folded, key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < count && std::strcmp(names[low].folded, key) == 0 ? &names[low] : nullptr;
}

}  // namespace

DestinationNames::~DestinationNames() {
  for (unsigned long i = 0; i < capacity_; ++i) {
    Listing* l = table_[i];
    if (!l) continue;
    // One block holds a name's spellings and target.
    for (unsigned long n = 0; n < l->count; ++n) std::free(const_cast<char*>(l->names[n].name));
    std::free(l->names);
    std::free(l->path);
    std::free(l);
  }
  std::free(table_);
}

void DestinationNames::add(void* context, const char* name, NameKind kind) {
  auto* self = static_cast<DestinationNames*>(context);
  Listing* l = self->filling_;
  if (self->outOfMemory_) return;
  if (l->count == l->capacity) {
    unsigned long capacity = l->capacity ? l->capacity * 2 : 16;
    auto* grown = static_cast<Name*>(std::realloc(l->names, capacity * sizeof(Name)));
    if (!grown) {
      self->outOfMemory_ = true;
      return;
    }
    l->names = grown;
    l->capacity = capacity;
  }
  char target[4096] = "";
  if (kind == NameKind::Link && !linkTargetAt(self->fillingHandle_, name, target, sizeof target)) target[0] = '\0';
  unsigned long length = std::strlen(name);
  unsigned long targetLength = std::strlen(target);
  // The name, its letters folded (at most twice as long), the target.
  auto* text = static_cast<char*>(std::malloc(3 * length + 2 + targetLength + 1));
  if (!text) {
    self->outOfMemory_ = true;
    return;
  }
  std::memcpy(text, name, length + 1);
  char* fold = text + length + 1;
  char* kept = fold + foldLetterCase(name, length, fold) + 1;
  std::memcpy(kept, target, targetLength + 1);
  l->names[l->count++] = {text, fold, kept, kind};
}

DestinationNames::Listing* DestinationNames::read(const char* folder) {
  auto* l = static_cast<Listing*>(std::calloc(1, sizeof(Listing)));
  char* path = strdup(folder);
  if (!l || !path) {
    std::free(l);
    std::free(path);
    outOfMemory_ = true;
    return nullptr;
  }
  l->path = path;
  l->state = FolderOutcome::CannotOpen;
  if (root_ == kNoFile) return l;
  // Walked from the destination, part by part, never through a link.
  HostFile at = root_;
  bool opened = true;
  char part[4096];
  for (const char* p = folder; *p && opened;) {
    const char* slash = std::strchr(p, '/');
    unsigned long length = slash ? static_cast<unsigned long>(slash - p) : std::strlen(p);
    if (length >= sizeof part) length = sizeof part - 1;
    std::memcpy(part, p, length);
    part[length] = '\0';
    HostFile next = kNoFile;
    FolderOutcome outcome = openSubfolder(at, part, false, &next);
    if (outcome != FolderOutcome::Opened) {
      l->state = outcome;
      l->error = lastError();
      opened = false;
    }
    if (at != root_) closeNativeHandle(at);
    at = outcome == FolderOutcome::Opened ? next : root_;
    p += length;
    if (*p == '/') ++p;
  }
  if (!opened) return l;
  filling_ = l;
  fillingHandle_ = at;
  if (listFolder(at, add, this)) {
    l->state = FolderOutcome::Opened;
  } else {
    l->error = lastError();
  }
  filling_ = nullptr;
  fillingHandle_ = kNoFile;
  if (at != root_) closeNativeHandle(at);
  if (l->count > 1) std::qsort(l->names, l->count, sizeof(Name), compareNames);
  return l;
}

DestinationNames::Listing* DestinationNames::listing(const char* folder) {
  if (used_ * 2 >= capacity_) {
    unsigned long capacity = capacity_ ? capacity_ * 2 : 64;
    auto** grown = static_cast<Listing**>(std::calloc(capacity, sizeof(Listing*)));
    if (!grown) {
      outOfMemory_ = true;
      return nullptr;
    }
    for (unsigned long i = 0; i < capacity_; ++i) {
      if (!table_[i]) continue;
      unsigned long at = hashOf(table_[i]->path) & (capacity - 1);
      while (grown[at]) at = (at + 1) & (capacity - 1);
      grown[at] = table_[i];
    }
    std::free(table_);
    table_ = grown;
    capacity_ = capacity;
  }
  unsigned long at = hashOf(folder) & (capacity_ - 1);
  while (table_[at]) {
    if (std::strcmp(table_[at]->path, folder) == 0) return table_[at];
    at = (at + 1) & (capacity_ - 1);
  }
  Listing* l = read(folder);
  if (!l) return nullptr;
  table_[at] = l;
  ++used_;
  return l;
}

const DestinationNames::Name* DestinationNames::find(const char* folder, const char* part) {
  Listing* l = listing(folder);
  if (!l || l->count == 0) return nullptr;
  char key[2 * 4096 + 1];
  unsigned long length = std::strlen(part);
  if (length >= 4096) return nullptr;
  foldLetterCase(part, length, key);
  const Name* first = firstFolded(l->names, l->count, key);
  if (!first) return nullptr;
  for (const Name* n = first; n < l->names + l->count && std::strcmp(n->folded, key) == 0; ++n) {
    if (std::strcmp(n->name, part) == 0) return n;
  }
  return first;
}

const DestinationNames::Name* DestinationNames::findExact(const char* folder, const char* part) {
  const Name* n = find(folder, part);
  return n && std::strcmp(n->name, part) == 0 ? n : nullptr;
}

FolderOutcome DestinationNames::state(const char* folder, int* error) {
  Listing* l = listing(folder);
  if (!l) {
    *error = outOfMemoryError();
    return FolderOutcome::CannotOpen;
  }
  *error = l->error;
  return l->state;
}

}  // namespace qv::tools
