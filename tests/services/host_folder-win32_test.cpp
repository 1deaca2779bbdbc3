// The Windows host folder: names Windows keeps for itself are never files of
// a drive, and the read-only attribute is DOS's.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "services/file_copy.h"
#include "services/host_folder.h"
#include "tests/services/interpreter_fixture.h"
#include "tests/services/temp_drive.h"
#include "tests/support/links.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Reserved names, streams, and names Windows would change: each is never
// opened, made, listed or removed as an entry of the folder.
const char* const kUnusable[] = {"CON",    "con.txt", "NUL", "AUX.DAT", "PRN", "COM1", "lpt9.x", "CONIN$", "END.",
                                 "BLANK ", "A.TXT:S", "A:B", "X\\Y",    "X/Y", "..",   ".",      "",       "COM1 .TXT"};

TEST(HostFolderWin32, NamesWindowsKeepsForItselfAreNeverEntries) {
  test::TempFolder temp;
  temp.file("A.TXT", "plain");
  // What a program that asks for long paths could leave there all the same.
  for (const wchar_t* name : {L"\\CON", L"\\nul.txt", L"\\END."}) {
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
// drive: what is written through the handle never lands there. (Windows
// finds the moved folder by its handle; wine, which keeps the old path,
// refuses the copy instead.)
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
  FileWriter writer(target.get(), "MORE.TXT");
  writer.write("more");
  const CopyOutcome written = writer.finish().outcome;
  EXPECT_TRUE(fs::is_empty(outside.path()));
  if (copied == CopyOutcome::Copied) {
    EXPECT_EQ(test::DosScene::contents(drive / "KEPT/NEW.TXT"), "source");
  }
  if (written == CopyOutcome::Copied) {
    EXPECT_EQ(test::DosScene::contents(drive / "KEPT/MORE.TXT"), "more");
  }
  EXPECT_FALSE(host::makeFolder(target.get(), "SUB") && fs::exists(outside / "SUB"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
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
