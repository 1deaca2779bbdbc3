// One host folder for the folders of an archive that differ only in letter
// case (QVDATA/A.TXT, qvdata/B.TXT, QvData/C.TXT): DOS sees one name, so the
// expansion makes one folder, spelled as the first entry spells it, and
// puts every entry of those names in it. Uses only the C library, for the
// stub.
#pragma once

namespace qv::tools {

class FolderSpelling {
 public:
  FolderSpelling() = default;
  ~FolderSpelling();
  FolderSpelling(const FolderSpelling&) = delete;
  FolderSpelling& operator=(const FolderSpelling&) = delete;

  // Learns the folders of `count` entries from their names (`names[i]`, parts
  // joined by one slash; null for an entry to leave out) and whether each is
  // a folder itself. False when a file or link has the name of a folder
  // (letter case aside), with the two entries in `*file` and `*folder`; also
  // false, with both set to `count`, when memory runs out.
  bool learn(const char* const* names, const bool* folders, unsigned long count, unsigned long* file,
             unsigned long* folder);
  // Whether some folder is spelled more than one way.
  bool needed() const { return needed_; }
  // Writes `name` (parts joined) into `out` with its folders spelled the one
  // way; `isFolder` when the entry is a folder, whose own name is one too.
  void spell(const char* name, bool isFolder, char* out) const;

 private:
  struct Folder {
    char* key;            // its parts joined, in lower case
    char* part;           // its last part as the first entry spells it
    unsigned long first;  // that entry
  };
  const Folder* find(const char* key) const;

  Folder* folders_ = nullptr;
  unsigned long count_ = 0;
  bool needed_ = false;
};

}  // namespace qv::tools
