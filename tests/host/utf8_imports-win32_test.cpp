// The stand-ins for the ANSI functions that the libraries linked into the
// programs call: in UTF-8 over the wide functions, so that the C++
// library's error text and its narrow file names, the threads library's
// events, and fopen itself never pass through the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/temp_drive.h"

namespace qv {
namespace {

std::string utf8(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The C++ library's reason for a system error is the system's own text.
TEST(Utf8Imports, TheSystemsReasonsAreItsWideTextInUtf8) {
  wchar_t* wide = nullptr;
  const DWORD units =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, ERROR_PATH_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  ASSERT_GT(units, 0u);
  std::string expected = utf8(std::wstring(wide, units));
  ::LocalFree(wide);
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r' || expected.back() == '.'))
    expected.pop_back();
  const std::string reason = std::system_category().message(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(reason.substr(0, expected.size()), expected);

  char buffer[8];
  EXPECT_EQ(::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_PATH_NOT_FOUND,
                             0, buffer, sizeof buffer, nullptr),
            0u);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// A narrow file name is UTF-8, whether fopen or a C++ stream opens it.
TEST(Utf8Imports, NarrowFileNamesAreUtf8) {
  test::TempFolder t;
  const std::wstring folder = t.path().native();
  const std::string name = utf8(folder) + "\\Distribuci\xC3\xB3n \xE6\x97\xA5\xE6\x9C\xAC.txt";
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("one", file);
  std::fclose(file);
  std::ofstream(name, std::ios::app) << "two";
  const std::wstring wide = folder + L"\\Distribuci\u00F3n \u65E5\u672C.txt";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 6u);
}

TEST(Utf8Imports, EventsAndSemaphoresAreMadeByTheWideFunctions) {
  const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, "Local\\qv-\xC3\xA9v\xC3\xA9nement");
  ASSERT_NE(event, nullptr);
  const HANDLE same = ::OpenEventW(SYNCHRONIZE, FALSE, L"Local\\qv-\u00E9v\u00E9nement");
  EXPECT_NE(same, nullptr);
  const HANDLE semaphore = ::CreateSemaphoreA(nullptr, 0, 1, nullptr);
  EXPECT_NE(semaphore, nullptr);
  for (HANDLE h : {event, same, semaphore})
    if (h) ::CloseHandle(h);
  EXPECT_EQ(::GetModuleHandleA("kernel32.dll"), ::GetModuleHandleW(L"kernel32.dll"));
}

}  // namespace
}  // namespace qv
