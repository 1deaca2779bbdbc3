// Copies that meet a full disk: the kernel's limit on a file's size stands
// in for one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/dos/interpreter_fixture.h"

namespace qv::test {
namespace {

// Runs the command in a child process whose files may not grow beyond
// `limit` bytes (the kernel reports such a write as too large, as a full
// disk would); returns what the child's screen showed.
std::string runWithFileSizeLimit(DosScene& scene, const std::string& line, rlim_t limit) {
  int ends[2];
  if (::pipe(ends) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    scene.run(line);
    std::string shown;
    for (const std::string& row : scene.screenLines()) shown += row + "\n";
    ssize_t written = ::write(ends[1], shown.data(), shown.size());
    ::_exit(written == static_cast<ssize_t>(shown.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string shown;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) shown.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) shown += "[child ended abnormally]";
  return shown;
}

std::string patterned(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
  return data;
}

bool anyTemporaryLeft(const DosScene& scene) {
  for (const std::string& name : scene.allEntries()) {
    if (name.find(".qvcopy") != std::string::npos) return true;
  }
  return false;
}

TEST_F(InterpreterTest, FullDiskKeepsTheOldDestinationAndLeavesNoTemporary) {
  file("C", "BIG.DAT", patterned(1 << 20));
  file("C", "DIR/BIG.DAT", "old content");
  EXPECT_EQ(runWithFileSizeLimit(*this, "COPY BIG.DAT DIR", 64 * 1024),
            "Insufficient disk space\n        0 file(s) copied\n");
  EXPECT_EQ(contents(host("C", "DIR/BIG.DAT")), "old content");
  EXPECT_FALSE(anyTemporaryLeft(*this));
}

TEST_F(InterpreterTest, FullDiskCreatesNoNewFile) {
  file("C", "BIG.DAT", patterned(1 << 20));
  EXPECT_EQ(runWithFileSizeLimit(*this, "COPY BIG.DAT NEW.DAT", 64 * 1024),
            "Insufficient disk space\n        0 file(s) copied\n");
  EXPECT_FALSE(std::filesystem::exists(host("C", "NEW.DAT")));
  EXPECT_FALSE(anyTemporaryLeft(*this));
}

}  // namespace
}  // namespace qv::test
