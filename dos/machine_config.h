// What a machine is made of: its drives, their disk folders, and the host
// working directory it starts in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// What an emulator's mount line says of a drive beyond its disks, held for
// every disk that goes into it.
struct DriveOptions {
  // mount -t cdrom (or iso) over a folder: the folder is the disc of a
  // CD-ROM drive, read as a folder is and written as a CD is not.
  bool cdRom = false;
  // -ro: the drive takes no writes, as the emulator's drives mounted
  // read-only take none (access denied).
  bool readOnly = false;
  // -freesize: the most free space the drive reports, in bytes.
  std::optional<std::uint64_t> freeBytes{};
  // -label: the volume label.
  std::optional<std::string> label{};
  // -t overlay: a folder laid over the drive's own, which the drive reads
  // through and which takes every write; empty for none.
  std::filesystem::path overlay{};
  bool operator==(const DriveOptions&) const = default;
};

struct DriveConfig {
  char letter = 'A';
  // The disks, folders or diskette image files; a fixed drive has one
  // folder. An empty path, or a disk that does not exist, is a removable
  // drive with no disk (door open).
  std::vector<std::filesystem::path> disks{};
  bool removable = false;
  // The folder is made when the DOS layer first uses the drive, if it does
  // not exist (the default hard disk): a run that never reaches the drive
  // leaves nothing behind.
  bool madeOnFirstUse = false;
  // What the status line says about the drive, if anything (where the
  // default hard disk lies, for example).
  std::string statusNote{};
  // Where it was set up, for messages: "DOSDRIVE_A", "dosbox.conf line 3
  // (imgmount a disk1.img -t floppy)"; empty when nobody said.
  std::string origin{};
  DriveOptions options{};
};

struct MachineConfig {
  std::vector<DriveConfig> drives;
  // The host working directory: chooses the current drive and its directory.
  std::filesystem::path hostCwd;
};

}  // namespace qv
