#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files-win32.h"
#include "host/program_ending.h"
#include "host/program_runner.h"

namespace qv {

namespace {

using win32::handleOf;

// One argument as the C run-time reads it back: quoted when it holds a
// blank or a quote or is empty; a quote and the backslashes before it, and
// backslashes before the closing quote, doubled as the rules say.
void appendQuoted(std::wstring& line, const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// CreateProcessW takes no \\?\ form and, whatever a program's long-path
// setting, no working folder longer than MAX_PATH - 2 characters (it keeps
// the folder with a separator after it in MAX_PATH characters) and no
// program path of MAX_PATH or more.
constexpr std::size_t kLongestWorkingFolder = MAX_PATH - 2;
constexpr std::size_t kLongestProgramPath = MAX_PATH - 1;

// `path` (a \\?\ form) as CreateProcessW takes it, at most `longest`
// characters: as users write it, or else in its short form, where the
// volume keeps short (8.3) names and that is short enough; nothing when
// neither is. A short form keeps its \\?\ where it fits: Windows takes
// either, wine 8 only that one (it makes the plain one long again).
std::optional<std::wstring> startablePath(const std::wstring& path, std::size_t longest) {
  const std::wstring plain = win32::plainPath(path);
  if (plain.size() <= longest) return plain;
  const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring shortForm(size, L'\0');
  const DWORD length = ::GetShortPathNameW(path.c_str(), shortForm.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  shortForm.resize(length);
  if (shortForm.size() <= longest) return shortForm;
  if (win32::plainPath(shortForm).size() <= longest) return win32::plainPath(shortForm);
  return std::nullopt;
}

ProgramRun refused(const char* what, std::size_t longest) {
  return {false, ENAMETOOLONG, 0,
          std::string("Windows starts no ") + what + " is longer than " + std::to_string(longest) + " characters"};
}

// Hands over what the pipe holds now; false once it is closed.
bool drain(HANDLE pipe, const std::function<void(std::string_view)>& output) {
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got > 0) output(std::string_view(buffer, got));
  }
}

ProgramRun notStarted(DWORD error) { return {false, win32::errnoOf(error), 0}; }

}  // namespace

ProgramRun runHostProgram(const std::filesystem::path& program, const std::string& name,
                          const std::vector<std::string>& arguments, NativeHandle workingFolder,
                          const std::function<void(std::string_view)>& output) {
  const auto folderPath = win32::finalPath(handleOf(workingFolder));
  if (!folderPath) return notStarted(::GetLastError());
  const auto folder = startablePath(*folderPath, kLongestWorkingFolder);
  if (!folder) return refused("program in a folder whose path", kLongestWorkingFolder);
  // A relative program is found in the working folder, as on POSIX.
  const std::filesystem::path whole =
      program.is_absolute() ? program.lexically_normal().make_preferred()
                            : (std::filesystem::path(win32::plainPath(*folderPath)) / program).lexically_normal();
  const auto programPath = startablePath(win32::longPath(whole), kLongestProgramPath);
  if (!programPath) return refused("program whose path", kLongestProgramPath);

  std::wstring commandLine;
  const auto wideName = win32::wide(name);
  if (!wideName) return {false, ENOENT, 0};
  appendQuoted(commandLine, *wideName);
  for (const std::string& argument : arguments) {
    const auto wideArgument = win32::wide(argument);
    if (!wideArgument) return {false, EINVAL, 0};
    commandLine += L' ';
    appendQuoted(commandLine, *wideArgument);
  }

  // Output and errors into one pipe; input from NUL. Only these two
  // handles are inherited.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return notStarted(::GetLastError());
  HostHandle reader(win32::nativeOf(readEnd));
  HostHandle writer(win32::nativeOf(writeEnd));
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HostHandle nul(win32::nativeOf(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                               OPEN_EXISTING, 0, nullptr)));
  if (!nul.valid()) return notStarted(::GetLastError());

  SIZE_T attributeSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<unsigned char> attributeBuffer(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) return notStarted(::GetLastError());
  HANDLE inherited[2] = {handleOf(nul.get()), writeEnd};
  const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr);
  if (!listed) {
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    return notStarted(error);
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handleOf(nul.get());
  startup.StartupInfo.hStdOutput = writeEnd;
  startup.StartupInfo.hStdError = writeEnd;
  startup.lpAttributeList = attributes;

  // A job that ends everything in it when its last handle closes: whatever
  // the program starts ends with it, and with the installer.
  HostHandle job(win32::nativeOf(::CreateJobObjectW(nullptr, nullptr)));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job.valid() ||
      !::SetInformationJobObject(handleOf(job.get()), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    return notStarted(error);
  }

  ProgramEnding ending;
  PROCESS_INFORMATION process{};
  // Started suspended, so that it is in the job before it can start
  // anything; with no console of its own, all it writes goes to the pipe.
  const BOOL created =
      ::CreateProcessW(programPath->c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                       nullptr, folder->c_str(), &startup.StartupInfo, &process);
  const DWORD createError = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  writer.reset();
  nul.reset();
  if (!created) return notStarted(createError);
  HostHandle processHandle(win32::nativeOf(process.hProcess));
  HostHandle thread(win32::nativeOf(process.hThread));
  if (!::AssignProcessToJobObject(handleOf(job.get()), process.hProcess)) {
    const DWORD error = ::GetLastError();
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    return notStarted(error);
  }
  ending.started(job.get());
  ::ResumeThread(process.hThread);
  thread.reset();

  // Output is shown until the pipe closes or the program has ended; what
  // it left running is ended with the job, not waited for.
  bool open = true;
  while (open) {
    open = drain(readEnd, output);
    if (!open) break;
    if (::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      drain(readEnd, output);
      break;
    }
  }
  const int code = ending.collect(processHandle.get());
  ::TerminateJobObject(handleOf(job.get()), 1);
  return {true, 0, code};
}

}  // namespace qv
