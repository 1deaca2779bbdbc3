// What the stub asks of the host system: its own file, files read at an
// offset, and a destination filled through folder handles, so that a walk
// below the destination never follows a link and every file is put in place
// only when it is complete. The one temporary file on disk at a time is
// removed when the stub is ended from outside. sfx_host-posix.cpp and
// sfx_host-win32.cpp implement it.
#pragma once

#include <cstdint>
#include <ctime>

#include "console/shown_text.h"
#include "host/host_handle.h"

namespace qv::tools {

struct ZipEntry;

using HostFile = NativeHandle;
constexpr HostFile kNoFile = kNoHandle;

// The system's code of the last failed call, and that failure in the
// system's own words (valid until the next call).
int lastError();
const char* reasonFor(int error);
// The code of an error that means "there is not enough memory".
int outOfMemoryError();

// The stub's own file: its name as the user knows it (for the messages,
// from `argv0` where the system cannot tell) and the path it is opened by.
void ownProgramName(const char* argv0, char* out, unsigned long size);
const char* ownProgramPath();
// What the user can do when the own file cannot be opened with `error`,
// where the cause is known (such as /proc not being mounted): text to put
// after the system's reason, or "".
const char* whyOwnProgramCannotOpen(int error);

// Whether standard output (1) or standard error (2) is a terminal or a
// console window.
bool isTerminal(int stream);
// Clears standard error's line from the cursor on, for the progress line.
void eraseToLineEnd();
// Seconds from a fixed point, for the progress line.
double monotonicSeconds();
// `seconds` since 1970 in the local zone.
void localTime(long long seconds, std::tm* out);

HostFile openForReading(const char* path);
bool sizeOf(HostFile file, std::uint64_t* size);
// Reads exactly `length` bytes at `offset`; false on an error or at the end.
bool readAt(HostFile file, void* buffer, unsigned long length, std::uint64_t offset);

// A name part the host cannot hold as a file name, or holds as something
// else (a device): why not ("COM5 is the name of a device on Windows"), or
// nullptr when it can.
const char* refusedByHost(const char* part, unsigned length);

// Letter case aside as the host takes names for one: `text` (`length` bytes
// of UTF-8, one part of a name or several joined by "/") with its letters
// folded the one way, written into `out` with a NUL after it, and the
// length written (at most twice `length`). DOS's A to Z on every host; on
// Windows every letter its file system folds, by the system's upcase table.
unsigned long foldLetterCase(const char* text, unsigned long length, char* out);

// Makes the destination folder where it is missing.
bool makeFolder(const char* path);
HostFile openDestination(const char* path);

// What a name in a folder is, the name itself and not what a link leads to.
enum class NameKind { Folder, File, Link, Other };

// Calls `each(context, name, kind)` for every name in the folder `dir` but
// "." and ".."; false when it cannot be read. A link, a junction or any
// other reparse point is a Link; a name the stub could never write (not
// UTF-8 on a host whose names are Unicode) may be left out.
bool listFolder(HostFile dir, void (*each)(void* context, const char* name, NameKind kind), void* context);

enum class FolderOutcome { Opened, Link, CannotMake, CannotOpen };
// The folder `name` in `parent`, made when it is missing and `create` is
// set; never through a link. The name is taken as it is spelled (the stub
// has chosen the spelling of a name already there). The folders the stub
// makes stay readable, writable and searchable by their owner.
FolderOutcome openSubfolder(HostFile parent, const char* name, bool create, HostFile* folder);

// A file being written: under its own name, under a temporary name beside
// it, or with no name at all until it is put in place.
struct NewFile {
  HostFile file = kNoFile;
  char temp[64] = "";
  bool named = false;  // created under its own name
};

// Creates `name` in `dir` (it must not be there yet). False, with
// `*exists` set when the name was taken.
bool createNamed(HostFile dir, const char* name, const ZipEntry& e, NewFile& f, bool* exists);
// Creates a file beside its place, to be put in place with placeFile.
// `*unnamed` asks for a file with no name and is cleared where the file
// system has none.
bool createBeside(HostFile dir, NewFile& f, bool* unnamed);
bool writeAll(HostFile file, const unsigned char* data, unsigned long length);

enum class PlaceOutcome { Placed, CannotWrite, CannotPlace };
// Gives the file its mode and time, puts it in place as `base` (replacing
// what is there, never writing through a link) and closes it. A file
// created under its own name only gets its mode and time and is closed. On
// a failure lastError() tells why, and the file is removed unless it was in
// place already.
PlaceOutcome placeFile(HostFile dir, NewFile& f, const char* base, const ZipEntry& e);
// Removes a file that is not to be kept.
void discardFile(HostFile dir, NewFile& f, const char* base);

// Whether the stub makes the links an archive holds here.
bool hostMakesLinks();

// How the host's messages show a backslash (console/shown_text.h): as
// itself where it separates folders (C:\dist), doubled where it is a
// character of names.
Backslash hostBackslash();

// The target of the link `name` in `folder`, written into `out`; false
// when there is no link there or its target is not told (on Windows, where
// the stub then takes every link as leading out).
bool linkTargetAt(HostFile folder, const char* name, char* out, unsigned long size);

enum class LinkOutcome { Made, Unsupported, CannotWrite, CannotPlace };
LinkOutcome makeLink(HostFile dir, const char* base, const char* target);

// A folder's mode and time, once everything in it is written.
bool finishFolder(HostFile folder, const ZipEntry& e);

// Sets the program up for writing: a full disk or a size limit comes back
// as an error, and the file being written is removed when the stub is ended
// from outside (a signal, Ctrl+C, Ctrl+Break, the console window closed)
// before it goes.
void prepareForWriting();

}  // namespace qv::tools
