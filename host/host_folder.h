// The host file system as the DOS layer reaches it: folders held open and
// acted on by the names of their entries, never by a path that a link could
// redirect. One implementation per platform (host_folder-<platform>.cpp); the DOS
// layer above it is the same everywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_handle.h"

namespace qv::host {

enum class EntryKind { File, Folder, Other };  // Other: links, devices, pipes, sockets

struct Entry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

// What an entry is, looked at without following it.
struct EntryStatus {
  EntryKind kind = EntryKind::Other;
  bool writable = false;  // someone may write it; a file nobody may write is read-only for DOS
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  // When it was last written, in nanoseconds since 1970 (UTC), to the
  // precision the host keeps.
  std::int64_t modifiedNs = 0;
};

// A folder that can be opened and read now.
bool isReadableFolder(const std::filesystem::path& folder);
// Opens a folder by its host path; invalid when it cannot be opened.
HostHandle openFolder(const std::filesystem::path& folder);
// Opens the folder entry `name` of an open folder, following no link.
HostHandle openSubfolder(NativeHandle folder, const std::string& name);

// Every entry of a folder in one read ("." and ".." left out), in the host's
// order; nullopt when it cannot be read.
std::optional<std::vector<Entry>> listFolder(const std::filesystem::path& folder);
std::optional<std::vector<Entry>> listFolder(NativeHandle folder);

// nullopt when there is no such entry or it cannot be looked at; `missing`,
// when given, tells whether it does not exist at all.
std::optional<EntryStatus> entryStatus(NativeHandle folder, const std::string& name, bool* missing = nullptr);

// Whether this process may run the entry `name` of an open folder, or the
// file at a host path.
bool canExecute(NativeHandle folder, const std::string& name);
bool canExecute(const std::filesystem::path& path);

// Removes the file entry `name`; false when it could not.
bool removeFile(NativeHandle folder, const std::string& name);
// Makes the folder entry `name`; false when it could not.
bool makeFolder(NativeHandle folder, const std::string& name);

// Free bytes of the file system that holds `folder`.
std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder);

}  // namespace qv::host
