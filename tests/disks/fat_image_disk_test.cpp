// A diskette image as a disk of a removable drive, on every platform: an
// image written by our own image writer, read through the DOS layer, copied
// from, refused as a write-protected diskette and, cut short, a disk with
// read errors. The image file is never written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/simulated_console.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/drive_settings.h"
#include "tests/support/dos_scene.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 512 is 2
// (512 * 31 is 0 modulo 256, and 512 / 251 is 2). A sector read twice or out of order therefore
// shows up in a comparison.
Bytes patterned(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

// A file that cannot be opened reads as empty, so comparing it with expected bytes fails instead
// of throwing.
Bytes readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before a machine opens it.
void writeBytes(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PortableImageDisk : public ::testing::Test, public test::DosScene {
 protected:
  // Drive A: gets the image first and a folder second, each with a file the other lacks, so a
  // listing tells which disk is in the drive.
  void SetUp() override {
    archive = patterned(40000);
    fat::ImageSpec spec;
    spec.label = "QV DISK 1";
    spec.serial = 0x51560001;
    spec.files.push_back(fat::imageFileOf({}, "QUENVIS1.EXE", archive));
    spec.files.push_back(fat::imageFileOf({}, "QV_READ.ME", Bytes{'r', 'e', 'a', 'd'}));
    spec.files.push_back(fat::imageFileOf({"SUB"}, "INNER.TXT", Bytes{'i', 'n'}));
    const fat::BuiltImage built = fat::buildImage(spec);
    // A fatal failure here also keeps the test body from running on an image that was not built.
    ASSERT_EQ(built.plan.error, fat::BuildError::none);
    image = built.bytes;
    disk1 = t / "DISK1.IMG";
    writeBytes(disk1, image);
    t.file("disk2/QUENVIS2.EXE", "two");
    t.folder("c/QV");
    makeMachine({disk1, t / "disk2"});
  }

  // Sets up the scene anew, with A: removable and C: a fixed folder, so a test can call it again
  // after SetUp to put other disks in A:.
  void makeMachine(std::vector<fs::path> disksOfA) {
    makeScene({{{'A', std::move(disksOfA), true}, {'C', {t / "c"}, false}}, t / "c"});
  }

  Bytes archive, image;
  fs::path disk1;
};

TEST_F(PortableImageDisk, ReadsAndCopiesAsAFolderDiskAndRefusesWrites) {
  // Taken before the first access: the time reveals a rewrite even with identical bytes, which
  // comparing the contents would miss.
  const auto written = fs::last_write_time(disk1);

  console.clearScreen();
  console.moveCursor(1, 1);
  EXPECT_EQ(services->listFiles("A:QUENVIS1.EXE"), ServiceResult{});
  EXPECT_EQ(test::trimmedRow(console.rowText(2)), "QUENVIS1.EXE");
  // This file exists on the second disk, which is not in the drive yet.
  EXPECT_EQ(services->listFiles("A:QUENVIS2.EXE"), ServiceResult{ServiceError::FileNotFound});
  EXPECT_EQ(services->listFiles("A:\\NOSUCH\\*.*"), ServiceResult{ServiceError::PathNotFound});

  EXPECT_EQ(run("COPY A:QUENVIS1.EXE C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  // 40000 bytes are 78 full sectors and 64 bytes, so the copy must end at the file's size and not
  // at a sector's end.
  EXPECT_EQ(readBytes(t / "c/QV/QUENVIS1.EXE"), archive);
  EXPECT_EQ(run("COPY A:\\SUB\\INNER.TXT C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(readBytes(t / "c/QV/INNER.TXT"), (Bytes{'i', 'n'}));

  t.file("c/NEW.TXT", "new");
  EXPECT_EQ(run("COPY C:\\NEW.TXT A:"),
            (std::vector<std::string>{"Write protect error writing drive A", "        0 file(s) copied"}));
  // The same write protection is told differently by each operation: COPY prints an error,
  // deleting is denied, and a directory cannot be created.
  EXPECT_EQ(services->deleteFiles("A:*.*"), ServiceResult{ServiceError::PermissionDenied});
  EXPECT_EQ(services->makeDirectory("A:\\NEW"), ServiceResult{ServiceError::CannotCreateDirectory});

  // F12: the folder disk behind the image, then the image again.
  machine->swapDisk('A');
  EXPECT_EQ(services->listFiles("A:QUENVIS2.EXE"), ServiceResult{});
  // With two disks in the list, the second swap comes round to the first again.
  machine->swapDisk('A');
  EXPECT_EQ(services->listFiles("A:QUENVIS1.EXE"), ServiceResult{});

  EXPECT_EQ(readBytes(disk1), image);
  EXPECT_EQ(fs::last_write_time(disk1), written);
}

TEST_F(PortableImageDisk, AnImageCutShortIsADiskWithReadErrors) {
  Bytes cut = image;
  // This keeps 16896 + 8192 = 25088 bytes, fewer than the archive's 40000 alone, so its data
  // cannot be complete.
  cut.resize(33 * 512 + 8192);  // inside the first archive's data
  const fs::path damaged = t / "CUT.IMG";
  writeBytes(damaged, cut);
  makeMachine({damaged});
  EXPECT_EQ(run("COPY A:QUENVIS1.EXE C:\\"), (std::vector<std::string>{"Data error reading drive A"}));
  EXPECT_FALSE(fs::exists(t / "c/QUENVIS1.EXE"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(t / "c")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"QV"});  // no temporary left behind
  EXPECT_EQ(readBytes(damaged), cut);
}

// The same volume as the FAT12 partition (type 01) of a hard-disk image, set
// up as a user sets it: a fixed drive, read and copied from as the diskette
// is, on every platform.
TEST_F(PortableImageDisk, AHardDiskImageIsAFixedDriveThatReadsTheSame) {
  Bytes disk(2048 * 512, 0);
  // Stores the value low byte first, as partition tables hold it: 2048 (0x800) becomes 00 08 00
  // 00.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) disk[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  disk[0x1BE + 4] = 0x01;
  put32(0x1BE + 8, 2048);
  put32(0x1BE + 12, static_cast<std::uint32_t>(image.size() / 512));
  disk[510] = 0x55;
  disk[511] = 0xAA;
  // The volume lands at byte 2048 * 512 = 1048576, the start sector written in the partition
  // entry; the two must change together.
  disk.insert(disk.end(), image.begin(), image.end());
  writeBytes(t / "HDD.IMG", disk);

  DriveSettings settings;
  settings.drives = {{'D', "DOSDRIVE_D", {(t / "HDD.IMG").string()}, false, {}, {}},
                     {'C', "DOSDRIVE_C", {(t / "c").string()}, false, {}, {}}};
  std::vector<std::string> problems;
  const std::optional<MachineConfig> config = machineConfigOf(settings, t / "c", {}, hostDisks(), problems);
  ASSERT_TRUE(config) << problems.front();
  makeScene(*config);
  // A fatal failure inside makeScene returns only from makeScene, so the test stops here before it
  // uses the machine.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(machine->isRemovable('D'));
  // Naming a directory copies the files in it and prints each one's path, while a single named
  // file prints just the count.
  EXPECT_EQ(run("COPY D:\\SUB C:\\QV"), (std::vector<std::string>{"D:\\SUB\\INNER.TXT", "        1 file(s) copied"}));
  EXPECT_EQ(run("COPY D:QUENVIS1.EXE C:\\QV"), (std::vector<std::string>{"        1 file(s) copied"}));
  EXPECT_EQ(readBytes(t / "c/QV/QUENVIS1.EXE"), archive);
  EXPECT_EQ(readBytes(t / "HDD.IMG"), disk);
}

}  // namespace
}  // namespace qv
