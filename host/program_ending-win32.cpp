#include <windows.h>

#include "host/program_ending.h"

namespace qv {

namespace {

// The job of the program that runs; what the handler reads.
HANDLE volatile gJob = nullptr;

// Ctrl+Break, the console window closed, logging off or shutting down: the
// program's job ends first, then the installer's own handling (or the
// system's) ends the installer. Runs on a thread of its own.
BOOL WINAPI endProgramThenInstaller(DWORD) {
  if (HANDLE job = gJob) ::TerminateJobObject(job, 1);
  return FALSE;
}

}  // namespace

ProgramEnding::ProgramEnding() {
  gJob = nullptr;
  // Handlers run last-added first: this one comes before the installer's.
  ::SetConsoleCtrlHandler(endProgramThenInstaller, TRUE);
}

ProgramEnding::~ProgramEnding() {
  ::SetConsoleCtrlHandler(endProgramThenInstaller, FALSE);
  gJob = nullptr;
}

void ProgramEnding::started(ProgramId job) { gJob = reinterpret_cast<HANDLE>(job); }

bool ProgramEnding::hasEnded(ProgramId process) {
  return ::WaitForSingleObject(reinterpret_cast<HANDLE>(process), 0) != WAIT_TIMEOUT;
}

int ProgramEnding::collect(ProgramId process) {
  const HANDLE handle = reinterpret_cast<HANDLE>(process);
  ::WaitForSingleObject(handle, INFINITE);
  gJob = nullptr;
  DWORD code = 0;
  if (!::GetExitCodeProcess(handle, &code)) code = 0;
  return static_cast<int>(code);
}

}  // namespace qv
