// What the distribution builder asks of the host system beyond the stub's
// own calls: files read and written whole, folders made, renamed and given
// their usual mode. builder_host-posix.cpp and builder_host-win32.cpp
// implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "host/host_handle.h"

namespace qv::tools {

// Why the last call failed, in the system's words.
std::string lastReason();

// Opens a file (or, with `folder`, a folder) for reading, through a link
// only with `followLinks`; kNoHandle when it cannot be read.
NativeHandle openSource(const std::filesystem::path& path, bool folder, bool followLinks = false);
// Creates a new file (it must not be there) for writing; an executable one
// where the host keeps such a mark.
NativeHandle createOutput(const std::filesystem::path& path, bool executable);
// Reads up to `capacity` bytes; the count, 0 at the end, or -1 on an error.
long long readSome(NativeHandle file, char* buffer, std::size_t capacity);
// Writes `length` bytes at `offset`, leaving the position of the next write
// where it was.
bool writeAt(NativeHandle file, std::uint64_t offset, const void* data, std::size_t length);

// A new empty folder in `parent`, named after `prefix`; empty on failure.
std::filesystem::path makeTemporaryFolder(const std::filesystem::path& parent, const std::string& prefix);
bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the folder; true when it was made.
bool makeNewFolder(const std::filesystem::path& path);
// The mode a folder made by the user gets, for a folder made under a
// temporary name.
void giveUsualMode(const std::filesystem::path& folder);

// The folder the running program lies in; empty when the system cannot tell.
std::filesystem::path ownFolder();
// The stub's file name beside the builder.
extern const char* const kStubFileName;

// Sets the program up for writing: a full disk or a size limit comes back
// as an error.
void prepareBuilder();

// From now on, the build folder `folder` and everything in it is removed
// when the program is ended from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT;
// Ctrl+C, Ctrl+Break or the console closed), which then ends the program
// as it was ended. One folder at a time.
void removeWhenEnded(const std::filesystem::path& folder);
// The folder is gone or has become the output: it is left alone.
void keepWhenEnded();
bool errorOutputIsTerminal();

}  // namespace qv::tools
