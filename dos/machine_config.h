// What a machine is made of: its drives, their disk folders, and the host
// working directory it starts in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv {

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
};

struct MachineConfig {
  std::vector<DriveConfig> drives;
  // The host working directory: chooses the current drive and its directory.
  std::filesystem::path hostCwd;
};

}  // namespace qv
