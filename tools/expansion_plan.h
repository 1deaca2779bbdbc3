// Where each entry of an archive will really be written, and where each of
// its links will really lead, planned before a byte is written and alike
// for the test and the expansion.
//
// A name is written as the destination already spells it where a name
// there differs from it only in letter case (DOS sees one name), and the
// folders of the archive spelled in more than one way go into one. Every
// link is then followed, part by part as the system will follow it, through
// the destination as it will be once the archive is in it: the archive's
// entries at the names they will really have, and what is there already
// (its links too). Uses only the C library, for the stub.
#pragma once

#include "tools/destination_names.h"
#include "tools/folder_spelling.h"
#include "tools/sfx_failure.h"
#include "tools/zip_reader.h"

namespace qv::tools {

class ExpansionPlan {
 public:
  ExpansionPlan() = default;
  ~ExpansionPlan();
  ExpansionPlan(const ExpansionPlan&) = delete;
  ExpansionPlan& operator=(const ExpansionPlan&) = delete;

  // Plans the entries of `dir`, whose names are known to stay inside and to
  // differ from each other beyond letter case, against the destination
  // `root` (kNoFile: an empty one). False, with `failure` naming the entry,
  // for a link that leads outside or round in a circle, an entry below a
  // link, a file or link with a folder's name (letter case aside), a file
  // or link where the destination has a folder, and a folder there that
  // cannot be opened.
  bool make(const ZipDirectory& dir, HostFile root, Failure& failure);

  // Entry i's path below the destination, parts joined by "/", spelled as
  // it will be written; null for the destination itself.
  const char* written(unsigned long i) const { return written_[i]; }
  // Link entry i's target.
  const char* linkTarget(unsigned long i) const { return targets_[i]; }

 private:
  enum class Resolved { Inside, Outside, Circle };

  bool readLinkTargets(Failure& failure);
  bool refuseEntriesBelowLinks(Failure& failure);
  bool spellFolders(Failure& failure);
  bool spellAsInTheDestination(Failure& failure);
  bool checkLinks(Failure& failure);
  Resolved follow(char* path, const char* target);
  const char* linkAt(char* path);
  long entryAt(const char* path) const;
  bool holdsEntries(const char* path) const;

  const ZipDirectory* dir_ = nullptr;
  unsigned long count_ = 0;
  char** written_ = nullptr;  // by entry
  char** targets_ = nullptr;  // by entry, for the links
  struct ByPath {
    const char* path;
    unsigned long entry;
  };
  ByPath* byPath_ = nullptr;  // the entries with a path, sorted by it
  unsigned long pathCount_ = 0;
  bool hasLinks_ = false;
  int followed_ = 0;  // links followed for the link being checked
  FolderSpelling spelling_;
  DestinationNames names_;
};

}  // namespace qv::tools
