// The lock of an image to be written, against the locks other programs
// take on POSIX hosts: a classic record lock of another process (as older
// tools take), and an open-file-description lock of another program (as
// the emulators and disk tools that lock images take) refuse it; flock,
// which locks nothing for these, does not. A pipe in the image's place
// opens nothing, and does not hang.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/writable_image.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

// A child process that holds `path` open with the lock `take` makes, until
// it is ended.
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& path, int (*take)(int fd)) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    child_ = ::fork();
    if (child_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      const char ok = fd >= 0 && take(fd) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    ::close(ready[0]);
  }
  ~LockHolder() {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }

 private:
  pid_t child_ = -1;
};

int classicLock(int fd) { return ::lockf(fd, F_TLOCK, 0); }
int descriptionLock(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 100;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}
int wholeFileFlock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

TEST(WritableImageLocks, OtherProgramsLocksRefuseIt) {
  test::TempFolder temp;
  const auto path = temp.file("HDD.IMG", std::string(4096, 0));
  {
    LockHolder holder(path, classicLock);
    EXPECT_EQ(host::openWritableImage(path).status, host::WritableStatus::locked);
  }
  {
    // Even a read lock on one byte, as an emulator takes to say it reads.
    LockHolder holder(path, descriptionLock);
    EXPECT_EQ(host::openWritableImage(path).status, host::WritableStatus::locked);
  }
  {
    LockHolder holder(path, wholeFileFlock);
    EXPECT_EQ(host::openWritableImage(path).status, host::WritableStatus::opened);
  }
  EXPECT_EQ(host::openWritableImage(path).status, host::WritableStatus::opened);
}

TEST(WritableImageLocks, APipeInTheImagesPlaceOpensNothing) {
  test::TempFolder temp;
  ASSERT_EQ(::mkfifo((temp / "HDD.IMG").c_str(), 0600), 0);
  EXPECT_EQ(host::openWritableImage(temp / "HDD.IMG").status, host::WritableStatus::failed);
}

}  // namespace
}  // namespace qv
