// Starting a command line as a hidden process on Windows.
#include "platform/process.h"

#include <windows.h>

#include <string>

#include "platform/hooks_internal.h"

namespace kv {

ProcessResult RunAndWait(const char* commandLine, int& exitCode) {
  exitCode = -1;
  std::string line = commandLine ? commandLine : "";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS,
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
  std::string line = commandLine ? commandLine : "";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool NamedMarkExists(const char* name) {
  HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (!mark) return false;
  CloseHandle(mark);
  return true;
}

}  // namespace kv
