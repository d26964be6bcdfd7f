// Starting a command line as a hidden process and waiting for it.
#pragma once
#include <functional>
#include <string>

namespace kv {

enum class ProcessResult { kNotStarted, kWaitFailed, kExited };

// Starts the command line (the program is its first word, quoted or not),
// hidden, in a new process group, inheriting no handles, with the caller's
// environment and folder, and waits for it without a limit.
// On kExited, exitCode holds its exit code (or -1 when it cannot be read).
ProcessResult RunAndWait(const char* commandLine, int& exitCode);

// Starts a program without waiting (used to hand over to a copy of the
// executable). True when it started.
bool StartDetached(const char* commandLine);

// True when a program of this session holds the named mark (a named mutex
// on Windows; the posix platform has none, so always false there).
bool NamedMarkExists(const char* name);

// Test hook: while set, StartDetached asks it first and starts nothing when
// it returns false (as when the program cannot be started).
using ProcessStartHook = std::function<bool(const std::string& commandLine)>;
void SetProcessStartHook(ProcessStartHook hook);

}  // namespace kv
