// Reading a host folder as a DOS directory.
//
// A host entry is visible to the DOS layer only when
//  - its name, upper-cased, is a valid 8.3 DOS name (isValidDosName),
//  - it is a regular file or a directory itself (symbolic links, devices,
//    sockets and pipes are invisible: nothing can lead out of a drive), and
//  - no other entry folds to the same DOS name with a better claim: the entry
//    spelled exactly in upper case wins; among entries that all differ from
//    upper case, the byte-wise smallest host name wins. The others are
//    invisible: never listed, matched, deleted or overwritten.
// Entries come sorted by DOS name (the host has no DOS directory order).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/disk.h"
#include "host/host_handle.h"

namespace qv {

// The visible entries of `folder` in one read of the directory ("." and ".."
// not included). Empty when the folder cannot be read; `readable` says which.
std::vector<DosEntry> readDosFolder(const std::filesystem::path& folder, bool* readable = nullptr);

// The same over an open folder (the handle stays open and the caller's):
// lets a caller act on exactly the folder it read.
std::vector<DosEntry> readDosFolderAt(NativeHandle folder, bool* readable = nullptr);

// The visible entry whose DOS name is `dosName` (a normalised name).
std::optional<DosEntry> findDosEntry(const std::filesystem::path& folder, std::string_view dosName);
std::optional<DosEntry> findDosEntryAt(NativeHandle folder, std::string_view dosName);

}  // namespace qv
