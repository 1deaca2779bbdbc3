// Mount lines whose options wrap a drive's disk, over what only this host
// makes and checks here: a hard-disk image made with sfdisk, mkfs.fat and
// mtools. A drive whose line sets its label or free space is still the
// image the run writes: what it holds back is written when the run ends
// (and a fault then is told), its place is named, and a copy from a drive
// mounted read-only keeps the source's time, as from any folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "console/simulated_console.h"
#include "disks/host_disks.h"
#include "dos/dos_disk_services.h"
#include "dos/dos_machine.h"
#include "dos/mount_config.h"
#include "tests/disks/image_files.h"
#include "tests/support/dos_screen.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::mtools;
using test::quoted;

TEST(MountLinesOverImages, AnImageWhoseLineSetsItsLabelIsWrittenAndNamedAsAnyOther) {
  test::TempFolder t;
  const fs::path image = t / "hdd.img";
  const std::string dos = test::makeHardDisk(image, "start=2048, type=06", 2048, 16);
  t.file("src/OLD.TXT", "an old file\r\n");
  // 1994-03-01 12:00, which COPY keeps.
  struct tm when {};
  when.tm_year = 94, when.tm_mon = 2, when.tm_mday = 1, when.tm_hour = 12, when.tm_isdst = -1;
  const time_t stamp = std::mktime(&when);
  const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (t / "src/OLD.TXT").c_str(), times, 0), 0);

  std::istringstream lines("[autoexec]\nimgmount c \"" + image.string() + "\" -t hdd -label tools\nmount d \"" +
                           (t / "src").string() + "\" -ro\n");
  const DriveSettings settings = driveSettingsFromMounts(lines, "dosbox.conf", t.path(), {});
  ASSERT_EQ(settings.problems, std::vector<std::string>{});
  std::vector<std::string> problems;
  const std::optional<MachineConfig> config = machineConfigOf(settings, t / "src", {}, hostDisks(), problems);
  ASSERT_TRUE(config) << problems.front();
  std::string error;
  const std::unique_ptr<DosMachine> machine = DosMachine::create(*config, hostDisks(), error);
  ASSERT_TRUE(machine) << error;
  SimulatedConsole console;
  DosDiskServices services(*machine, console);
  console.setTextMode();

  EXPECT_EQ(machine->disk('C')->label(), "TOOLS");
  EXPECT_EQ(machine->disk('C')->writeFault(), DosFault::None);
  EXPECT_EQ(test::commandRows(console, services, "COPY D:OLD.TXT C:\\"),
            std::vector<std::string>{"        1 file(s) copied"});
  // Written whole once the run's writes are finished, the machine still
  // there, with the source's date and time.
  EXPECT_EQ(machine->finishWrites(), std::vector<std::string>{});
  const std::string listed = mtools("mdir -i " + quoted(dos) + " ::/");
  EXPECT_NE(listed.find("OLD      TXT        13 1994-03-01  12:00"), std::string::npos) << listed;
  const std::optional<Disk::ImagePlace> place = machine->disk('C')->imagePlace();
  ASSERT_TRUE(place);
  EXPECT_EQ(place->image, fs::canonical(image));
  EXPECT_EQ(place->partition, 1);
}

}  // namespace
}  // namespace qv
