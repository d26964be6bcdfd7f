// Starting a command line as a hidden process and waiting for it; the program's own command line.
#pragma once
#include <functional>
#include <string>
#include <vector>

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

// The program's own command line, its name first, split as the system splits
// it and read from its Unicode form: a file named outside the 8-bit code page
// comes whole (platform/text.h). Empty on posix, where the platform does not
// keep it.
std::vector<std::string> ProgramArguments();

}  // namespace kv
