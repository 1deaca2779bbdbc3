// A Windows program for the tests of starting programs: it does what its
// arguments say, one after the other.
//   print TEXT   writes TEXT and a line end to standard output
//   error TEXT   writes TEXT and a line end to standard error
//   where FILE   writes the current folder into FILE
//   input        tells whether standard input reads as empty ("input empty")
//   child FILE   starts itself with "sleep", writes the child's process id
//                into FILE, and does not wait for it
//   sleep        waits a minute
//   exit N       ends with status N
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (word == "print") {
      std::printf("%s\n", next);
      std::fflush(stdout);
      ++i;
    } else if (word == "error") {
      std::fprintf(stderr, "%s\n", next);
      ++i;
    } else if (word == "where") {
      char folder[MAX_PATH];
      GetCurrentDirectoryA(MAX_PATH, folder);
      if (FILE* out = std::fopen(next, "w")) {
        std::fputs(folder, out);
        std::fclose(out);
      }
      ++i;
    } else if (word == "input") {
      char byte;
      DWORD got = 0;
      const BOOL read = ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr);
      std::printf("input %s\n", read && got == 0 ? "empty" : "not empty");
      std::fflush(stdout);
    } else if (word == "child") {
      char self[MAX_PATH];
      GetModuleFileNameA(nullptr, self, MAX_PATH);
      std::string line = std::string("\"") + self + "\" sleep";
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      if (!CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 100;
      if (FILE* out = std::fopen(next, "w")) {
        std::fprintf(out, "%lu", process.dwProcessId);
        std::fclose(out);
      }
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      ++i;
    } else if (word == "sleep") {
      Sleep(60000);
    } else if (word == "exit") {
      return std::atoi(next);
    }
  }
  return 0;
}
