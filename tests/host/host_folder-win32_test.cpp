// The Windows host folder: names Windows keeps for itself are never files of
// a drive, and the read-only attribute is DOS's.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/file_copy.h"
#include "host/host_folder.h"
#include "tests/dos/interpreter_fixture.h"
#include "tests/support/links.h"
#include "tests/support/temp_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Reserved names, streams, and names Windows would change: each is never
// opened, made, listed or removed as an entry of the folder.
const char* const kUnusable[] = {"CON",  "con.txt",  "NUL",    "AUX.DAT", "PRN",    "COM1",     "lpt9.x",
                                 "COM0", "lpt0.txt", "CONIN$", "END.",    "BLANK ", "A.TXT:S",  "A:B",
                                 "X\\Y", "X/Y",      "..",     ".",       "",       "COM1 .TXT"};

TEST(HostFolderWin32, NamesWindowsKeepsForItselfAreNeverEntries) {
  test::TempFolder temp;
  temp.file("A.TXT", "plain");
  // What a program that asks for long paths could leave there all the same.
  for (const wchar_t* name : {L"\\CON", L"\\nul.txt", L"\\END.", L"\\COM0", L"\\COM\u00b9", L"\\lpt\u00b3.txt"}) {
    const std::wstring path = L"\\\\?\\" + temp.path().wstring() + name;
    HANDLE made = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (made != INVALID_HANDLE_VALUE) ::CloseHandle(made);
  }
  const HostHandle folder = host::openFolder(temp.path());
  ASSERT_TRUE(folder.valid());
  const auto entries = host::listFolder(folder.get());
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names, std::vector<std::string>{"A.TXT"});

  for (const char* name : kUnusable) {
    SCOPED_TRACE(name);
    bool missing = true;
    EXPECT_FALSE(host::entryStatus(folder.get(), name, &missing));
    EXPECT_FALSE(missing) << "a name that cannot be made is not free either";
    EXPECT_FALSE(host::openSubfolder(folder.get(), name).valid());
    EXPECT_FALSE(host::makeFolder(folder.get(), name));
    EXPECT_FALSE(host::removeFile(folder.get(), name));
    EXPECT_FALSE(host::canExecute(folder.get(), name));
    FileWriter writer(folder.get(), name);
    writer.write("data");
    EXPECT_NE(writer.finish().outcome, CopyOutcome::Copied);
    EXPECT_NE(copyHostFile(folder.get(), "A.TXT", folder.get(), name).outcome, CopyOutcome::Copied);
  }
  EXPECT_EQ(test::DosScene::contents(temp / "A.TXT"), "plain");
}

TEST(HostFolderWin32, TheReadOnlyAttributeIsDosReadOnly) {
  test::TempFolder temp;
  temp.file("LOCKED.TXT", "locked");
  ASSERT_TRUE(::SetFileAttributesW((temp / "LOCKED.TXT").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  const HostHandle folder = host::openFolder(temp.path());
  const auto status = host::entryStatus(folder.get(), "LOCKED.TXT");
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->writable);
  EXPECT_FALSE(host::removeFile(folder.get(), "LOCKED.TXT"));
  EXPECT_TRUE(fs::exists(temp / "LOCKED.TXT"));

  // A copy never carries the attribute: it can be replaced and deleted.
  ASSERT_EQ(copyHostFile(folder.get(), "LOCKED.TXT", folder.get(), "COPY.TXT").outcome, CopyOutcome::Copied);
  EXPECT_EQ(::GetFileAttributesW((temp / "COPY.TXT").wstring().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(host::entryStatus(folder.get(), "COPY.TXT")->writable);
  EXPECT_TRUE(host::removeFile(folder.get(), "COPY.TXT"));
  ::SetFileAttributesW((temp / "LOCKED.TXT").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder held open and then swapped for a junction to somewhere off the
// drive: entries are made through the handle, so they land in the folder
// that was opened, wherever it is now, and never behind the junction.
TEST(HostFolderWin32, AFolderSwappedForAJunctionLeadsNothingOffTheDrive) {
  test::TempFolder drive, outside;
  drive.file("SRC.TXT", "source");
  drive.folder("DIR");
  const HostHandle source = host::openFolder(drive.path());
  const HostHandle target = host::openFolder(drive / "DIR");
  ASSERT_TRUE(source.valid() && target.valid());
  fs::rename(drive / "DIR", drive / "KEPT");
  test::makeFolderLink(outside.path(), drive / "DIR");

  const CopyOutcome copied = copyHostFile(source.get(), "SRC.TXT", target.get(), "NEW.TXT").outcome;
  EXPECT_TRUE(fs::is_empty(outside.path()));
  FileWriter writer(target.get(), "MORE.TXT");
  ASSERT_EQ(writer.status().outcome, CopyOutcome::Copied);
  // The temporary is there already: in the moved folder, not behind the link.
  EXPECT_TRUE(fs::is_empty(outside.path()));
  writer.write("more");
  const CopyOutcome written = writer.finish().outcome;
  EXPECT_TRUE(host::makeFolder(target.get(), "SUB"));
  EXPECT_TRUE(fs::is_directory(drive / "KEPT/SUB"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // Windows renames the finished copy by its handle; wine, which knows an
  // open file by the path it was opened at, refuses the rename instead.
  if (copied == CopyOutcome::Copied) {
    EXPECT_EQ(test::DosScene::contents(drive / "KEPT/NEW.TXT"), "source");
  }
  if (written == CopyOutcome::Copied) {
    EXPECT_EQ(test::DosScene::contents(drive / "KEPT/MORE.TXT"), "more");
  }

  // The junction itself, as an entry of the drive's folder, is not followed.
  EXPECT_FALSE(host::openSubfolder(source.get(), "DIR").valid());
  const auto link = host::entryStatus(source.get(), "DIR");
  EXPECT_TRUE(!link || link->kind == host::EntryKind::Other);
  EXPECT_FALSE(host::makeFolder(source.get(), "DIR"));
  EXPECT_NE(copyHostFile(source.get(), "SRC.TXT", source.get(), "DIR").outcome, CopyOutcome::Copied);
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// Folders nested past the old limit of a path (260 characters, where some
// lookups by path fail) are made, entered, written, read and listed.
TEST(HostFolderWin32, EntriesFarBelowTheDrivesFolderAreReached) {
  test::TempFolder drive;
  HostHandle folder = host::openFolder(drive.path());
  ASSERT_TRUE(folder.valid());
  const std::string level = "LONGFOLDERNAME.X";  // 16 characters, 17 with its separator
  for (int depth = 0; depth < 20; ++depth) {
    SCOPED_TRACE(depth);
    ASSERT_TRUE(host::makeFolder(folder.get(), level));
    folder = host::openSubfolder(folder.get(), level);
    ASSERT_TRUE(folder.valid());
  }
  FileWriter writer(folder.get(), "DEEP.TXT");
  writer.write("deep");
  ASSERT_EQ(writer.finish().outcome, CopyOutcome::Copied);
  ASSERT_EQ(copyHostFile(folder.get(), "DEEP.TXT", folder.get(), "COPY.TXT").outcome, CopyOutcome::Copied);
  const auto entries = host::listFolder(folder.get());
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 2u);
  const auto status = host::entryStatus(folder.get(), "COPY.TXT");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->kind, host::EntryKind::File);
  EXPECT_TRUE(host::removeFile(folder.get(), "COPY.TXT"));
  bool missing = false;
  EXPECT_FALSE(host::entryStatus(folder.get(), "COPY.TXT", &missing));
  EXPECT_TRUE(missing);
}

TEST(HostFolderWin32, FreeSpaceIsTheVolumes) {
  test::TempFolder temp;
  ULARGE_INTEGER available{};
  ASSERT_TRUE(::GetDiskFreeSpaceExW((temp.path().wstring() + L"\\").c_str(), &available, nullptr, nullptr));
  const auto free = host::freeBytes(temp.path());
  ASSERT_TRUE(free);
  // The volume's own figure, give or take what others write meanwhile.
  const auto difference = *free > available.QuadPart ? *free - available.QuadPart : available.QuadPart - *free;
  EXPECT_LT(difference, 256u * 1024 * 1024);
  EXPECT_FALSE(host::freeBytes(temp / "NO" / "SUCH"));
}

}  // namespace
}  // namespace qv
