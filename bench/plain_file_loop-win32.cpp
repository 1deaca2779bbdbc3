// The plain loop the Windows stub is measured against: the same files made
// by CreateFileW, WriteFile and CloseHandle alone, with no check and no
// safety net, from a list and the files' bytes read whole beforehand.
//
//   plain_file_loop.exe LIST DATA DEST
//
// LIST holds one line per entry in UTF-8, "D <path>" for a folder and
// "F <size> <path>" for a file, paths relative to DEST with "/" between
// folders; DATA the files' bytes one after the other, in the list's order.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool readWhole(const wchar_t* path, std::vector<char>& out) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) != 0;
  out.resize(ok ? static_cast<std::size_t>(size.QuadPart) : 0);
  std::size_t at = 0;
  while (ok && at < out.size()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(out.size() - at < (1u << 30) ? out.size() - at : (1u << 30));
    ok = ReadFile(h, out.data() + at, chunk, &n, nullptr) && n > 0;
    at += n;
  }
  CloseHandle(h);
  return ok;
}

std::wstring widened(const std::string& text) {
  std::wstring out(text.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                              static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (wchar_t& c : out) c = c == L'/' ? L'\\' : c;
  return out;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "plain_file_loop: %s (error %lu)\n", what.c_str(), GetLastError());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: plain_file_loop.exe LIST DATA DEST\n");
    return 2;
  }
  std::vector<char> list;
  std::vector<char> data;
  if (!readWhole(argv[1], list) || !readWhole(argv[2], data)) return fail("cannot read the list or the data");
  const std::wstring dest = std::wstring(argv[3]) + L"\\";
  std::size_t at = 0;
  std::size_t line = 0;
  while (line < list.size()) {
    std::size_t end = line;
    while (end < list.size() && list[end] != '\n') ++end;
    std::string entry(list.data() + line, end - line);
    line = end + 1;
    if (entry.size() > 2 && entry[0] == 'D') {
      if (!CreateDirectoryW((dest + widened(entry.substr(2))).c_str(), nullptr)) return fail("cannot make " + entry);
      continue;
    }
    std::size_t space = entry.find(' ', 2);
    if (entry.size() < 4 || entry[0] != 'F' || space == std::string::npos) return fail("a bad line: " + entry);
    std::size_t size = std::strtoull(entry.c_str() + 2, nullptr, 10);
    if (size > data.size() - at) return fail("the data ends before " + entry);
    HANDLE h = CreateFileW((dest + widened(entry.substr(space + 1))).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail("cannot create " + entry);
    for (std::size_t done = 0; done < size;) {
      DWORD n = 0;
      DWORD chunk = static_cast<DWORD>(size - done < (1u << 30) ? size - done : (1u << 30));
      if (!WriteFile(h, data.data() + at + done, chunk, &n, nullptr)) return fail("cannot write " + entry);
      done += n;
    }
    if (!CloseHandle(h)) return fail("cannot close " + entry);
    at += size;
  }
  return 0;
}
