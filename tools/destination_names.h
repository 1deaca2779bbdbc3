// The names already in the destination, read a folder at a time and only
// for the folders an archive reaches, so that the expansion is planned
// against what is there: how a name already there is spelled, what it is,
// and where a link there leads. Folders are opened by a walk that follows
// no link. Uses only the C library and the host's neutral calls
// (sfx_host.h), for the stub on every host: on Windows too, whose file
// system finds a name in any letter case itself, what is there (a reparse
// point on the way, a file where a folder goes) decides as it does on Linux.
#pragma once

#include "tools/sfx_host.h"

namespace qv::tools {

class DestinationNames {
 public:
  DestinationNames() = default;
  ~DestinationNames();
  DestinationNames(const DestinationNames&) = delete;
  DestinationNames& operator=(const DestinationNames&) = delete;

  // The destination folder; without one the destination is empty.
  void setRoot(HostFile root) { root_ = root; }

  struct Name {
    const char* name;    // as spelled there
    const char* folded;  // its letters folded as the host takes names for one
    const char* target;  // a link's target; "" for the rest
    NameKind kind;
  };

  // The name in `folder` (its parts joined by "/" as spelled there, "" for
  // the destination itself) that DOS sees as `part`: spelled as `part`
  // where that is there, else the first in byte order of those that differ
  // only in letter case. Null where none is there, where `folder` is no
  // folder there, and when memory runs out (then outOfMemory() is set).
  const Name* find(const char* folder, const char* part);
  // The name spelled exactly `part` in `folder`, or null.
  const Name* findExact(const char* folder, const char* part);

  // Whether `folder` opens as a folder through a walk that follows no
  // link: Opened when it does, else the outcome of the first step that did
  // not, with the system's code of that failure in `*error`.
  FolderOutcome state(const char* folder, int* error);

  bool outOfMemory() const { return outOfMemory_; }

 private:
  struct Listing;
  Listing* listing(const char* folder);
  Listing* read(const char* folder);
  static void add(void* context, const char* name, NameKind kind);

  HostFile root_ = kNoFile;
  Listing** table_ = nullptr;  // by path, open addressing
  unsigned long capacity_ = 0;
  unsigned long used_ = 0;
  bool outOfMemory_ = false;
  // The folder being read and its handle, for add().
  Listing* filling_ = nullptr;
  HostFile fillingHandle_ = kNoFile;
};

}  // namespace qv::tools
