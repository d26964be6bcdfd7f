// Starting a command line as a hidden process on Windows.
#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/hooks_internal.h"
#include "platform/text.h"

namespace kv {

// Starts programs from a command line through CreateProcessW, either waiting for the exit code or
// letting them run on, and also probes for a named mutex and splits this process's own command
// line. Text is converted to or from UTF-16 around the system calls, and the handles obtained are
// closed before return.
ProcessResult RunAndWait(const char* commandLine, int& exitCode) {
  // Stays -1 unless the process ran to its end and its code could be read.
  exitCode = -1;
  std::wstring line = WideFromText(commandLine ? commandLine : "");
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the local buffer.
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &si, &pi))
    return ProcessResult::kNotStarted;
  CloseHandle(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_FAILED) {
    CloseHandle(pi.hProcess);
    return ProcessResult::kWaitFailed;
  }
  DWORD code;
  if (GetExitCodeProcess(pi.hProcess, &code)) exitCode = static_cast<int>(code);
  CloseHandle(pi.hProcess);
  return ProcessResult::kExited;
}

bool StartDetached(const char* commandLine) {
  if (detail::StartFault(commandLine)) return false;
  std::wstring line = WideFromText(commandLine ? commandLine : "");
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi))
    return false;
  // Closing both handles does not end the process.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool NamedMarkExists(const char* name) {
  HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, WideFromText(name ? name : "").c_str());
  if (!mark) return false;
  // A handle left open would keep the mutex alive after its owner has gone.
  CloseHandle(mark);
  return true;
}

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(TextFromWide(words[i]));
  // The words and their array are one block, so one call frees them.
  LocalFree(words);
  return arguments;
}

}  // namespace kv
