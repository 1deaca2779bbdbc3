// A disk in a drive, as the DOS layer reaches it: a host folder, a diskette
// or hard-disk image, a CD image. The machine, the disk services and the
// interpreter work through this interface alone and never ask what kind of
// disk they have; what differs between disks (which entries are visible, in
// what order, what a write meets) is each disk's own. The disks live in the
// disks room above this one; a DiskOpener handed to the machine makes them.
//
// Names are DOS names: a directory is the list of its folders' names from
// the root ({} is the root, {"QV", "DATA"} is \QV\DATA), a name is one
// normalised 8.3 name ("QUENVIS1.EXE"). A disk shows only its visible
// entries; every other entry does not exist for the layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_fault.h"
#include "host/host_handle.h"
#include "host/local_time.h"

namespace qv {

struct DosEntry {
  std::string dosName;   // upper case 8.3 ("QV_READ.ME")
  std::string hostName;  // the name on the host ("qv_read.me"); an image's entry has its DOS name here
  bool directory = false;
};

// Receives a file's bytes in order; returns false to stop the reading.
using ByteSink = std::function<bool(std::span<const std::uint8_t> chunk)>;

class DiskDirectory;

// How a copy into a directory ended: its fault, and for a fault whether the
// reading of the source met it (the source's drive is named) or the
// writing (the destination's).
struct CopyEnd {
  DosFault fault = DosFault::None;
  bool inSource = false;
  bool ok() const { return fault == DosFault::None; }
};

// One directory of a disk, held open: what is listed, found, read, deleted
// or written through it is in that directory, whatever happens to its path
// meanwhile.
class DiskDirectory {
 public:
  virtual ~DiskDirectory() = default;

  // The visible entries ("." and ".." not among them), in the disk's order:
  // a folder's sorted by DOS name, an image's in its directory's order.
  // None, NotReady (the folder can no longer be read) or ReadError.
  virtual DosFault list(std::vector<DosEntry>& entries) = 0;
  // The visible entry `name`: None, FileNotFound, or a read fault.
  virtual DosFault find(std::string_view name, DosEntry& entry);
  // The bytes of the visible file `file` (an entry of this directory), in
  // chunks. A file that cannot be read whole gives its fault; an image's
  // sends nothing then. FileNotFound when it is no longer there; None also
  // when the sink stopped.
  virtual DosFault readFile(const DosEntry& file, const ByteSink& sink) = 0;

  // Writing. A disk that takes no writes refuses each with the fault its
  // medium gives (a diskette image: WriteProtected).
  //
  // Makes the subdirectory `name`: CannotCreate when the name is taken.
  virtual DosFault makeDirectory(std::string_view name) = 0;
  // Deletes every visible file that matches `pattern` and may go (as DOS's
  // DEL): FileNotFound when none matches, AccessDenied when one matched that
  // could not go (it stays; the others went).
  virtual DosFault deleteFiles(std::string_view pattern) = 0;
  // Writes the file `name` with the bytes of `file` of `from` (a directory
  // of this disk or of another). The name only ever holds a whole file: the
  // earlier one until the new one is complete.
  virtual CopyEnd copyIn(std::string_view name, DiskDirectory& from, const DosEntry& file) = 0;
  // Writes each of `files` (entries of `from`) under its own name, as
  // copyIn writes one; a disk may write them all in fewer steps than one by
  // one (an image orders the writes of all of them with one flush). The
  // end of each, in the order of `files`.
  virtual std::vector<CopyEnd> copyInAll(DiskDirectory& from, std::span<const DosEntry> files);
  // Removes the subdirectory `name`, which must hold no entries (as DOS's
  // RD): PathNotFound when there is no such directory, AccessDenied when it
  // still holds entries or cannot go.
  virtual DosFault removeDirectory(std::string_view name);

  // A token of the visible file's content as it is now, which changes with
  // every write of the file through the disk: a copy of the file made when
  // the token was this one still holds its bytes. Empty when the disk
  // cannot tell (then the file is read again).
  virtual std::string contentToken(const DosEntry& file) {
    (void)file;
    return {};
  }

  // When the visible file `file` was last written, on the host's clock (the
  // local time DOS keeps); nullopt when the disk cannot tell.
  virtual std::optional<host::LocalTime> modified(const DosEntry& file) {
    (void)file;
    return std::nullopt;
  }

  // The host folder this directory is, held open, for what only a host
  // folder allows (the system's own copy of a file, a program run in it);
  // kNoHandle for a directory of an image.
  virtual NativeHandle hostFolder() const { return kNoHandle; }
};

// What a deletion of `pattern` meets in a directory of `entries` on a disk
// that takes no writes: FileNotFound when no file matches, else `fault`.
DosFault refusedDeletion(const std::vector<DosEntry>& entries, std::string_view pattern, DosFault fault);

class Disk {
 public:
  virtual ~Disk() = default;

  // Whether the disk answers now: a folder that is not there or cannot be
  // read does not (the drive's door is open). An image, once opened, does.
  virtual bool ready() = 0;
  // Opens a visible directory: None, NotReady, PathNotFound, Unformatted or
  // ReadError.
  virtual std::unique_ptr<DiskDirectory> openDirectory(const std::vector<std::string>& dirs, DosFault& fault) = 0;
  // Whether `dirs` is a visible directory; the same faults.
  virtual DosFault findDirectory(const std::vector<std::string>& dirs);
  // The bytes free: the host file system's under a folder, an image's free
  // clusters; nullopt when the disk does not answer.
  virtual std::optional<std::uint64_t> freeBytes() = 0;
  // The volume label, when the disk has one.
  virtual std::optional<std::string> label() { return std::nullopt; }
  // None when the disk takes writes; else the fault every write meets.
  virtual DosFault writeFault() const = 0;
  // Where a directory lies on the host: only a disk over a host folder has
  // one (programs run there, and the user is told where the installation
  // went). nullopt for an image, and for a directory that is not there.
  virtual std::optional<std::filesystem::path> hostPath(const std::vector<std::string>& dirs) {
    (void)dirs;
    return std::nullopt;
  }
  // Where what is written into a directory lands on the host, for telling
  // the user: where the directory lies, but on a disk that keeps its writes
  // apart from what it reads (an overlay over a folder) where they go.
  virtual std::optional<std::filesystem::path> writtenPath(const std::vector<std::string>& dirs) {
    return hostPath(dirs);
  }

  // Puts on the medium whatever the disk still holds back of what was
  // written to it (an image orders its last writes so): None, or the fault
  // of a write that could not be made (what was held back may be missing).
  virtual DosFault finishWrites() { return DosFault::None; }

  // The image file a disk lies in and, on a partitioned hard disk, its
  // partition (1 to 4), for the user; nullopt for a folder.
  struct ImagePlace {
    std::filesystem::path image;
    std::optional<int> partition;
  };
  virtual std::optional<ImagePlace> imagePlace() const { return std::nullopt; }
};

// What a drive's setup learns of an image file from its content.
enum class ImageKind {
  Diskette,  // a FAT12 volume of a diskette's size, with or without a parameter block
  HardDisk,  // a partition table with a FAT12 or FAT16 partition, or a bare FAT16 volume
  CdRom,     // an ISO 9660 image
  Unknown,   // none of them
};

struct ImageIdentity {
  ImageKind kind = ImageKind::Unknown;
  // For Unknown: what the file is instead, as the rest of a sentence that
  // starts with its name ("is a ZIP archive, not a disk image"), or why a
  // file of a medium cannot be used ("names GAME.BIN, which is not there");
  // and for the latter what to do about it.
  std::string what;
  std::string fix{};
};

// Makes the disk of one place of a drive's stack, deciding once what it
// is: a host folder (also one that is not there yet: the door is open until
// it is), or an image file read by its content. Null for an empty place.
class DiskOpener {
 public:
  virtual ~DiskOpener() = default;
  virtual std::unique_ptr<Disk> open(const std::filesystem::path& source) const = 0;
  // The disk of the folder `folder` with the folder `overlay` laid over it
  // (an emulator's -t overlay): read through both, the overlay's entries
  // before the folder's, written into the overlay alone. Null where the
  // opener makes no such disk.
  virtual std::unique_ptr<Disk> openOverlaid(const std::filesystem::path& folder,
                                             const std::filesystem::path& overlay) const {
    (void)folder;
    (void)overlay;
    return nullptr;
  }
  // The disk of a fixed drive that may be written (C: to G:): as open(),
  // but a hard-disk image whose host file may be written is opened to be
  // written, and held by this program alone while the disk is there. Null,
  // and `problem` (the rest of a sentence that starts with the image's
  // name), when such an image cannot be written safely: another program
  // holds it, it is cut short, its FAT is broken.
  virtual std::unique_ptr<Disk> openForWriting(const std::filesystem::path& source, std::string& problem) const {
    (void)problem;
    return open(source);
  }
  // What the image file at `image` holds. A damaged image of a medium it
  // can tell is that medium: its damage shows when it is read.
  virtual ImageIdentity identify(const std::filesystem::path& image) const = 0;
};

}  // namespace qv
